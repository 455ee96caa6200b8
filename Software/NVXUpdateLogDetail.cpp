/*
 * Builds an update log detail by moving each argument into its matching field.
 */
#include "NVXUpdateLogDetail.h"

#include <utility>

NVXUpdateLogDetail::NVXUpdateLogDetail(QString language_, QString type_, bool display_, QString content_)
    : language(std::move(language_)), type(std::move(type_)), display(display_), content(std::move(content_))
{
}

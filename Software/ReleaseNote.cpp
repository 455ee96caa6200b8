/*
 * Fills the four fields of a ReleaseNote, moving each string argument into place.
 */
#include "ReleaseNote.h"

#include <utility>

ReleaseNote::ReleaseNote(QString language_, QString type_, bool display_, QString content_)
    : language(std::move(language_)), type(std::move(type_)), display(display_), content(std::move(content_))
{
}

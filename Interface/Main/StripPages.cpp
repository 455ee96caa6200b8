/*
 * Every page value is worked out from count, perPage and page. Each move builds a new value
 * through the constructor, which clamps the page.
 */
#include "StripPages.h"

#include <algorithm>

// page_ is declared after count_ and perPage_, so pageCount() already sees both. For example,
// count 0 gives 1 page, so page 5 becomes 1.
StripPages::StripPages(int count, int page, int perPage)
    : count_(std::max(0, count)), perPage_(std::max(1, perPage)), page_(std::clamp(page, 1, pageCount()))
{
}

int StripPages::pageCount() const
{
    return count_ == 0 ? 1 : (count_ + perPage_ - 1) / perPage_;
}

int StripPages::first() const
{
    return (page_ - 1) * perPage_;
}

int StripPages::size() const
{
    return std::clamp(count_ - first(), 0, perPage_);
}

StripPages StripPages::withPerPage(int perPage, int keep) const
{
    return StripPages(count_, 1, perPage).showing(keep);
}

StripPages StripPages::showing(int index) const
{
    return StripPages(count_, std::max(0, index) / perPage_ + 1, perPage_);
}

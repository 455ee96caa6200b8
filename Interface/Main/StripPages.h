#pragma once

// The pages of the overview's picture strip: `count` pictures shown
// `perPage` at a time, pages counted from 1. No pictures still make one
// (empty) page. The page is kept inside 1..pageCount(). How many pictures
// a page holds follows the strip's width (OverviewLayout).
class StripPages {
public:
    static constexpr int kPerPage = 8;

    explicit StripPages(int count = 0, int page = 1, int perPage = kPerPage);

    int count() const { return count_; }
    int page() const { return page_; }
    int perPage() const { return perPage_; }
    int pageCount() const;
    // The index of the first picture of the page and how many it shows.
    int first() const;
    int size() const;

    bool canGoBack() const { return page_ > 1; }
    bool canGoForward() const { return page_ < pageCount(); }
    StripPages previous() const { return StripPages(count_, page_ - 1, perPage_); }
    StripPages next() const { return StripPages(count_, page_ + 1, perPage_); }
    // The same pictures `perPage` at a time, on the page that shows the
    // picture at `keep` (a picture of the page shown now, the one with the
    // focus or the page's first), so a resize does not lose the place.
    StripPages withPerPage(int perPage, int keep) const;
    // The page that shows the picture at `index`.
    StripPages showing(int index) const;

private:
    int count_;
    int perPage_;
    int page_;
};

#pragma once

// The pages of the overview's picture strip: `count` pictures shown
// `perPage` at a time, pages counted from 1. No pictures still make one
// (empty) page. The page is kept inside 1..pageCount().
class StripPages {
public:
    static constexpr int kPerPage = 8;

    explicit StripPages(int count = 0, int page = 1, int perPage = kPerPage);

    int count() const { return count_; }
    int page() const { return page_; }
    int pageCount() const;
    // The index of the first picture of the page and how many it shows.
    int first() const;
    int size() const;

    bool canGoBack() const { return page_ > 1; }
    bool canGoForward() const { return page_ < pageCount(); }
    StripPages previous() const { return StripPages(count_, page_ - 1, perPage_); }
    StripPages next() const { return StripPages(count_, page_ + 1, perPage_); }

private:
    int count_;
    int perPage_;
    int page_;
};

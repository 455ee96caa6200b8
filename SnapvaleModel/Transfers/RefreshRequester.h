#pragma once

#include <memory>

class PhotoLibrary;

// The view that asks an operation to refresh its cached model: it names the
// photo data service the refresh re-reads.
class RefreshRequester {
public:
    virtual ~RefreshRequester() = default;
    // The service to refresh; nullptr when there is none.
    virtual std::shared_ptr<PhotoLibrary> nvxGetData() = 0;
};

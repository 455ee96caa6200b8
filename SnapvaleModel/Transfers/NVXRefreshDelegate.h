#pragma once

#include <memory>

class NVXGetAllPhotoData;

// The view that asks an operation to refresh its cached model: it names the
// photo data service the refresh re-reads.
class NVXRefreshDelegate {
public:
    virtual ~NVXRefreshDelegate() = default;
    // The service to refresh; nullptr when there is none.
    virtual std::shared_ptr<NVXGetAllPhotoData> nvxGetData() = 0;
};

#pragma once

#include <QString>

// One asset the device asks for in its manifest.
struct RequestedAsset {
    QString assetID;   // the asset UUID text, as the device sent it
    QString assetType; // always "Photo"
};

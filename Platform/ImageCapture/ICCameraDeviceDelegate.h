#pragma once

#include "ICCameraItem.h"

#include <QList>
#include <QString>

class ICDevice;

// What a device and its camera report. Every call comes on the browser's
// thread; the defaults do nothing. An error is a text a person can read
// (empty: none).
class ICCameraDeviceDelegate {
public:
    virtual ~ICCameraDeviceDelegate() = default;
    virtual void didOpenSessionWithError(ICDevice &device, const QString &error)
    {
        (void)device;
        (void)error;
    }
    virtual void didCloseSessionWithError(ICDevice &device, const QString &error)
    {
        (void)device;
        (void)error;
    }
    // The camera's session is open and its media files are listed.
    virtual void deviceDidBecomeReady(ICDevice &camera) { (void)camera; }
    // Files a deletion removed (files, thumbnails and library rows).
    virtual void didRemoveItems(ICDevice &camera, const QList<ICCameraItem> &items)
    {
        (void)camera;
        (void)items;
    }
    // A file a deletion could not remove, and why.
    virtual void didFailToDeleteItem(ICDevice &camera, const ICCameraItem &item, const QString &error)
    {
        (void)camera;
        (void)item;
        (void)error;
    }
    virtual void didAddItem(ICDevice &camera, const ICCameraItem &item)
    {
        (void)camera;
        (void)item;
    }
    // An error of the device outside a deletion request.
    virtual void didEncounterError(ICDevice &device, const QString &error)
    {
        (void)device;
        (void)error;
    }
    // The device went away.
    virtual void didRemoveDevice(ICDevice &device) { (void)device; }
};

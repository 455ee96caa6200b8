#pragma once

#include "DiagnosticsPackage.h"
#include "WaitWindow.h"

// The wait window shown while a diagnostics package is made. Packing runs
// on a worker thread of its own (it copies and compresses files and may take
// a while with a database); the window shows the outcome when it ends:
// Finished when the archive was handed over, Failed with the reason
// otherwise. Packing never touches the device, so a departure of the device
// does not end this window. The window may be deleted while the worker
// runs: the worker holds only its own copy of the options and its result is
// then dropped.
class DiagnosticsWaitWindow : public WaitWindow {
    Q_OBJECT
public:
    explicit DiagnosticsWaitWindow(DiagnosticsPackage::Options options, QWidget *parent = nullptr);

    // The packing's result, once the window has ended.
    const DiagnosticsPackage::Result &result() const { return result_; }

protected:
    void started() override;
    void deviceLeft() override {}

private:
    void packed(const DiagnosticsPackage::Result &result);

    DiagnosticsPackage::Options options_;
    DiagnosticsPackage::Result result_;
};

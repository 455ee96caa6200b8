#include "UsbFault.h"

#include "Localization.h"
#include "MobileDeviceStatus.h"
#include "UsbLimits.h"

void UsbFault::record(Kind kind, quint64 got, quint64 expected, std::chrono::milliseconds timeout)
{
    std::lock_guard lock(mutex_);
    if (kind_ != Kind::None || kind == Kind::None)
        return;
    kind_ = kind;
    got_ = got;
    expected_ = expected;
    timeout_ = timeout;
}

bool UsbFault::isSet() const { return kind() != Kind::None; }

UsbFault::Kind UsbFault::kind() const
{
    std::lock_guard lock(mutex_);
    return kind_;
}

std::uint32_t UsbFault::status() const
{
    switch (kind()) {
    case Kind::None:
        return MobileDeviceStatus::kSuccess;
    case Kind::NoAnswer:
    case Kind::PartialAnswer:
        return MobileDeviceStatus::kDeviceNotAnswering;
    case Kind::TooLarge:
    case Kind::Unreadable:
        return MobileDeviceStatus::kDeviceBadAnswer;
    }
    return MobileDeviceStatus::kDeviceBadAnswer;
}

QString UsbFault::describe() const
{
    std::lock_guard lock(mutex_);
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::NoAnswer:
        return Localization::text("USB_Device_No_Answer").arg(secondsText(timeout_));
    case Kind::PartialAnswer:
        return Localization::text("USB_Device_Answer_Cut")
            .arg(sizeText(got_), sizeText(expected_), secondsText(timeout_));
    case Kind::TooLarge:
        return Localization::text("USB_Device_Answer_Too_Large").arg(sizeText(expected_), sizeText(got_));
    case Kind::Unreadable:
        return Localization::text("USB_Device_Answer_Unreadable");
    }
    return {};
}

QString UsbFault::sizeText(quint64 bytes)
{
    const auto scaled = [&](double unit, const char *name) {
        const double v = double(bytes) / unit;
        // Whole numbers without decimals ("2 GB"), others with one ("1.5 GB").
        const QString number = v == double(qint64(v)) ? QString::number(qint64(v)) : QString::number(v, 'f', 1);
        return number + QLatin1Char(' ') + QLatin1String(name);
    };
    if (bytes >= (1ull << 30))
        return scaled(double(1ull << 30), "GB");
    if (bytes >= (1ull << 20))
        return scaled(double(1ull << 20), "MB");
    if (bytes >= (1ull << 10))
        return scaled(double(1ull << 10), "KB");
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

QString UsbFault::secondsText(std::chrono::milliseconds ms)
{
    const double s = double(ms.count()) / 1000.0;
    return QString::number(s, 'g', 3) + QStringLiteral(" s");
}

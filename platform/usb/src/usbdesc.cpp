#include "usb/usbdesc.h"

namespace {

// Next descriptor at or after p inside [begin, end), or null when the walk
// cannot go on: a zero bLength or one that runs past the end.
const UCHAR* CheckedDescriptor(const UCHAR* p, const UCHAR* end)
{
    if (p == nullptr || end - p < 2)
        return nullptr;
    UCHAR length = p[0];
    if (length < 2 || length > end - p)
        return nullptr;
    return p;
}

}  // namespace

PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength, PVOID StartPosition,
                                             LONG DescriptorType)
{
    if (DescriptorBuffer == nullptr)
        return nullptr;
    const UCHAR* begin = static_cast<const UCHAR*>(DescriptorBuffer);
    const UCHAR* end = begin + TotalLength;
    const UCHAR* p = StartPosition != nullptr ? static_cast<const UCHAR*>(StartPosition) : begin;
    if (p < begin || p >= end)
        return nullptr;
    for (; (p = CheckedDescriptor(p, end)) != nullptr; p += p[0]) {
        if (DescriptorType == -1 || p[1] == DescriptorType)
            return reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(const_cast<UCHAR*>(p));
    }
    return nullptr;
}

PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                                              PVOID StartPosition, LONG InterfaceNumber,
                                                              LONG AlternateSetting, LONG InterfaceClass,
                                                              LONG InterfaceSubClass, LONG InterfaceProtocol)
{
    if (ConfigurationDescriptor == nullptr || ConfigurationDescriptor->bLength < sizeof(USB_CONFIGURATION_DESCRIPTOR))
        return nullptr;
    UCHAR* begin = reinterpret_cast<UCHAR*>(ConfigurationDescriptor);
    ULONG total = ConfigurationDescriptor->wTotalLength;
    UCHAR* p = StartPosition != nullptr ? static_cast<UCHAR*>(StartPosition) : begin;
    while (true) {
        auto* common = USBD_ParseDescriptors(begin, total, p, USB_INTERFACE_DESCRIPTOR_TYPE);
        if (common == nullptr)
            return nullptr;
        auto* d = reinterpret_cast<UCHAR*>(common);
        if (common->bLength >= sizeof(USB_INTERFACE_DESCRIPTOR)) {
            auto* itf = reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(d);
            if ((InterfaceNumber == -1 || itf->bInterfaceNumber == InterfaceNumber) &&
                (AlternateSetting == -1 || itf->bAlternateSetting == AlternateSetting) &&
                (InterfaceClass == -1 || itf->bInterfaceClass == InterfaceClass) &&
                (InterfaceSubClass == -1 || itf->bInterfaceSubClass == InterfaceSubClass) &&
                (InterfaceProtocol == -1 || itf->bInterfaceProtocol == InterfaceProtocol))
                return itf;
        }
        p = d + common->bLength;
    }
}

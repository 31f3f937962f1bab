#include "usb/urb.h"

#include "nt/ex.h"

#include <cstring>

PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                       PUSBD_INTERFACE_LIST_ENTRY InterfaceList)
{
    if (ConfigurationDescriptor == nullptr || InterfaceList == nullptr)
        return nullptr;
    ULONG size = offsetof(_URB_SELECT_CONFIGURATION, Interface);
    ULONG count = 0;
    for (PUSBD_INTERFACE_LIST_ENTRY e = InterfaceList; e->InterfaceDescriptor != nullptr; ++e) {
        if (e->InterfaceDescriptor->bLength < sizeof(USB_INTERFACE_DESCRIPTOR) || ++count > 32)
            return nullptr;
        size += GET_USBD_INTERFACE_SIZE(e->InterfaceDescriptor->bNumEndpoints);
    }
    if (count == 0 || size > 0xFFFF)
        return nullptr;
    auto* urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, size, KX_POOL_TAG("USBD")));
    if (urb == nullptr)
        return nullptr;
    std::memset(urb, 0, size);
    auto& sc = urb->UrbSelectConfiguration;
    sc.Hdr.Length = USHORT(size);
    sc.Hdr.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    sc.ConfigurationDescriptor = ConfigurationDescriptor;
    auto* at = reinterpret_cast<UCHAR*>(&sc.Interface);
    for (PUSBD_INTERFACE_LIST_ENTRY e = InterfaceList; e->InterfaceDescriptor != nullptr; ++e) {
        auto* info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(at);
        ULONG pipes = e->InterfaceDescriptor->bNumEndpoints;
        info->Length = USHORT(GET_USBD_INTERFACE_SIZE(pipes));
        info->InterfaceNumber = e->InterfaceDescriptor->bInterfaceNumber;
        info->AlternateSetting = e->InterfaceDescriptor->bAlternateSetting;
        info->NumberOfPipes = pipes;
        for (ULONG i = 0; i < pipes; ++i)
            info->Pipes[i].MaximumTransferSize = 0x10000;
        e->Interface = info;
        at += info->Length;
    }
    return urb;
}

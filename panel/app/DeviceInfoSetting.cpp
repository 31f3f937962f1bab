/*
 * Keeps text values in a fixed two-dimensional array that the constructor fills from
 * VolumePanelTable, and mirrors them in an XML file. Find resolves a request to a table row and a
 * descriptor index, and that pair addresses the same slot for reads, writes, saving and loading. A
 * write changes the slot and then rewrites the whole file; a load comes back through OnLoaded,
 * which hands the panels it knows to ApplyPanelProperties. m_lock guards the texts, not the
 * array's shape, which never changes.
 */
#include "app/DeviceInfoSetting.h"

#include "app/DeviceRecord.h"
#include "app/PropertyValueText.h"
#include "markup/EndpointTables.h"
#include "skin/CriticalSection.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kGetBufferChars = kPropertyBufferBytes / sizeof(WCHAR);

// A new element under parent (null for the root) of the document being built.
IXmlObject* AddElement(IProfileController* control, IXmlObject* parent, const WCHAR* name)
{
    IXmlObject* node = control->CreateNode();
    node->Init(name, parent);
    if (parent != nullptr)
        parent->AddChild(node);
    return node;
}

}  // namespace

CDeviceInfoSetting::CDeviceInfoSetting(std::u16string dataFolder) : m_dataFolder(std::move(dataFolder))
{
    // Slots are addressed by list number, so rows with the same list fill the same texts and the
    // later row's defaults stay. A list has four slots, so no row may carry more than four
    // descriptors.
    CriticalSectionInit(&m_lock);
    for (const VolumePanelRow& row : VolumePanelTable) {
        for (int i = 0; i < row.count; ++i)
            m_values[static_cast<size_t>(row.list)][static_cast<size_t>(i)] = row.descriptors[i].Value;
    }
}

CDeviceInfoSetting::~CDeviceInfoSetting() { CriticalSectionDelete(&m_lock); }

std::u16string CDeviceInfoSetting::ProfilePath() const { return m_dataFolder + u"Profile.xml"; }

// Stops at the first match in table order, so a name found in two groups of one type resolves to
// the earlier group. The outputs are set only on success.
bool CDeviceInfoSetting::Find(LONG endpointType, const std::u16string& name, const VolumePanelRow** row,
                              int* descriptor) const
{
    for (const VolumePanelRow& r : VolumePanelTable) {
        if (r.endpointType != endpointType)
            continue;
        for (int i = 0; i < r.count; ++i) {
            if (name == r.descriptors[i].UIName) {
                *row = &r;
                *descriptor = i;
                return true;
            }
        }
    }
    return false;
}

std::u16string CDeviceInfoSetting::ValueOf(const VolumePanelRow& row, int descriptor)
{
    CriticalSectionScope hold(&m_lock);
    return m_values[static_cast<size_t>(row.list)][static_cast<size_t>(descriptor)];
}

int CDeviceInfoSetting::AccessProperty(LONG endpointType, const std::u16string& name, void* value, int valueType,
                                       int valueSize, const void*, int, int, int set)
{
    const VolumePanelRow* row = nullptr;
    int descriptor = 0;
    if (!Find(endpointType, name, &row, &descriptor))
        return -1;
    // Taking the reference needs no lock because the array never grows or moves; only the text
    // inside can change.
    std::u16string& slot = m_values[static_cast<size_t>(row->list)][static_cast<size_t>(descriptor)];
    if (!set) {
        if (value != nullptr) {
            CriticalSectionScope hold(&m_lock);
            // All 1024 bytes are cleared whatever valueSize says, so the caller's buffer must be
            // that large. At most 511 of its 512 characters are then filled, which leaves a zero
            // behind the text.
            std::memset(value, 0, kPropertyBufferBytes);
            std::memcpy(value, slot.data(), std::min(slot.size(), kGetBufferChars - 1) * sizeof(WCHAR));
        }
        return 0;
    }
    if (value == nullptr)
        return -1;
    // The text is made and measured before the slot is touched, so a refused value leaves the old
    // one in place; 299 characters pass, 300 do not.
    std::u16string text = FormatValueText(value, valueSize, valueType, true, kGetBufferChars);
    if (text.size() > kMaxValueChars)
        return -1;
    {
        CriticalSectionScope hold(&m_lock);
        slot = std::move(text);
    }
    SaveDefaults();
    return 0;
}

int CDeviceInfoSetting::SaveDefaults()
{
    IProfileController* control = CProfileControl::GetInstance();
    IXmlObject* root = AddElement(control, nullptr, u"Profile");
    root->SetAttribute(u"Name", m_name.c_str());
    {
        // Held while the tree is built, because the c_str() pointers into m_values must stay valid
        // until SetAttribute returns. The file itself is written after the lock is released.
        CriticalSectionScope hold(&m_lock);
        for (const EndpointKind& kind : EndpointKindTable) {
            IXmlObject* endpoint = AddElement(control, root, u"Endpoint");
            endpoint->SetAttribute(EndpointAttributeNames[0], kind.name);
            endpoint->SetAttribute(EndpointAttributeNames[1], kind.dataFlow);
            for (const VolumePanelRow& row : VolumePanelTable) {
                if (row.endpointType != kind.type)
                    continue;
                IXmlObject* panel = AddElement(control, endpoint, u"ApoEffect");
                panel->SetAttribute(u"Name", row.panel);
                for (int i = 0; i < row.count; ++i) {
                    const BoolPropertyDescriptor& d = row.descriptors[i];
                    const std::u16string& current = m_values[static_cast<size_t>(row.list)][static_cast<size_t>(i)];
                    // The order must match PropertyAttributeNames index by index; the current text
                    // goes second, right after the descriptor's Name.
                    const WCHAR* texts[] = {d.Name, current.c_str(), d.UIName, d.ValueType, d.Args, d.ArgsType};
                    IXmlObject* property = AddElement(control, panel, u"Property");
                    for (size_t a = 0; a < std::size(texts); ++a)
                        property->SetAttribute(PropertyAttributeNames[a], texts[a]);
                }
            }
        }
    }
    const int result = control->Save(ProfilePath().c_str(), root);
    root->Release();
    return result;
}

int CDeviceInfoSetting::LoadDefaults()
{
    IProfileController* control = CProfileControl::GetInstance();
    // The listener has to be in place before Load, since the document reaches this object through
    // OnLoaded.
    control->SetListener(this);
    return control->Load(ProfilePath().c_str());
}

void CDeviceInfoSetting::OnLoaded(IXmlObject* root)
{
    if (root == nullptr)
        return;
    // Only the nesting depth and the attributes matter, not element names.
    for (int e = 0; e < root->GetChildCount(); ++e) {
        IXmlObject* endpoint = root->GetChild(e);
        for (int p = 0; p < endpoint->GetChildCount(); ++p) {
            IXmlObject* panel = endpoint->GetChild(p);
            std::u16string name;
            if (!panel->FindAttribute(u"Name", &name))
                continue;
            for (const VolumePanelRow& row : VolumePanelTable) {
                if (name == row.panel) {
                    ApplyPanelProperties(row, panel);
                    break;
                }
            }
        }
    }
    root->Release();
}

void CDeviceInfoSetting::ApplyPanelProperties(const VolumePanelRow& row, IXmlObject* panel)
{
    CriticalSectionScope hold(&m_lock);
    for (int c = 0; c < panel->GetChildCount(); ++c) {
        IXmlObject* property = panel->GetChild(c);
        std::u16string uiName, value;
        if (!property->FindAttribute(u"UIName", &uiName))
            continue;
        // Matching by UIName makes the order in the file irrelevant. A property with a missing or
        // overlong Value keeps the text already in the slot.
        for (int i = 0; i < row.count; ++i) {
            if (uiName != row.descriptors[i].UIName)
                continue;
            if (property->FindAttribute(u"Value", &value) && value.size() <= kMaxValueChars)
                m_values[static_cast<size_t>(row.list)][static_cast<size_t>(i)] = value;
            break;
        }
    }
}

void CDeviceInfoSetting::OnError(std::u16string) {}

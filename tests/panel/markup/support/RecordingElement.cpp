/*
 * Writes element calls as lines in one log, so a test can check their order across a whole tree.
 * SetParent links child to parent, and Release follows the links down, deleting as it goes. The
 * log is held by reference and must outlive the elements.
 */
#include "RecordingElement.h"

#include "MarkupTestSupport.h"

#include <algorithm>

namespace markup_test {

CRecordingElement::CRecordingElement(std::string label, CallLog& log, bool hasSkinObject)
    : m_Label(std::move(label)), m_Log(log), m_HasSkinObject(hasSkinObject)
{
}

BOOL CRecordingElement::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    m_Log.push_back("set " + m_Label + " " + Narrow(name) + "=" + Narrow(value));
    return TRUE;
}

int CRecordingElement::EndElement()
{
    m_Log.push_back("end " + m_Label);
    return 0;
}

void CRecordingElement::Show() { m_Log.push_back("show " + m_Label); }

void CRecordingElement::SetId(int id)
{
    m_Id = id;
    m_Log.push_back("id " + m_Label + " " + std::to_string(id));
}

void CRecordingElement::SetParent(ICmlObject* parent)
{
    // Parents must be CRecordingElement too, as the cast is unchecked.
    m_Parent = parent;
    if (parent)
        static_cast<CRecordingElement*>(parent)->m_Children.push_back(this);
}

// The element's own address stands for its skin object.
IxSkinObject* CRecordingElement::GetSkinObject()
{
    return m_HasSkinObject ? reinterpret_cast<IxSkinObject*>(this) : nullptr;
}

CRecordingElement* CRecordingElement::FromSkinObject(IxSkinObject* skin)
{
    return reinterpret_cast<CRecordingElement*>(skin);
}

void CRecordingElement::Release()
{
    if (m_Parent) {
        auto& siblings = static_cast<CRecordingElement*>(m_Parent)->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Each child's Release erases it from m_Children, which ends this loop. Children a, b log b,
    // a, then the parent.
    while (!m_Children.empty())
        m_Children.back()->Release();
    m_Log.push_back("release " + m_Label);
    delete this;
}

}  // namespace markup_test

// A markup element that writes every call it receives to a shared log
// ("set Button#2 Width=10"), for the tests of the parser and controller
// before the element classes exist. Its skin object is a stand-in address
// that is never dereferenced.
#pragma once

#include "markup/CmlObjectInterface.h"

#include <string>
#include <vector>

namespace markup_test {

using CallLog = std::vector<std::string>;

class CRecordingElement final : public ICmlObject {
public:
    CRecordingElement(std::string label, CallLog& log, bool hasSkinObject = true);

    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    int EndElement() override;
    void Show() override;
    std::u16string GetType() override { return m_Type; }
    void SetId(int id) override;
    void SetParent(ICmlObject* parent) override;
    IxSkinObject* GetSkinObject() override;
    ICmlObject* GetParent() override { return m_Parent; }
    SIZE GetSize() override { return SIZE{0, 0}; }
    void Release() override;
    void CreateSkinObject() override {}

    const std::string& Label() const { return m_Label; }
    int Id() const { return m_Id; }
    // The element whose GetSkinObject answered `skin`.
    static CRecordingElement* FromSkinObject(IxSkinObject* skin);

    std::u16string m_Type = u"Control";

private:
    ~CRecordingElement() = default;

    std::string m_Label;
    CallLog& m_Log;
    bool m_HasSkinObject;
    int m_Id = 0;
    ICmlObject* m_Parent = nullptr;
    std::vector<CRecordingElement*> m_Children;
};

}  // namespace markup_test

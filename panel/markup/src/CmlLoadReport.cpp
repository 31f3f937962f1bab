/*
 * Collects what a load had to leave out, through thread-local pointers, so that code deep inside a
 * load can add a note without being handed the report. The outermost CCmlLoadScope sets the
 * pointers and its destructor clears them; with no scope open the Note functions do nothing.
 */
#include "markup/CmlLoadReport.h"

namespace {

// Loads run on the user-interface thread; each thread has its own.
thread_local ICmlController* t_Controller = nullptr;
thread_local CmlLoadReport* t_Report = nullptr;

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

void CmlLoadReport::Clear()
{
    skippedTags.clear();
    skippedElements.clear();
    untakenAttributes.clear();
    failedImages.clear();
}

// A scope opened inside another changes nothing: its own controller and report are ignored, and
// notes keep going to the outer report, which therefore also covers nested loads.
CCmlLoadScope::CCmlLoadScope(ICmlController* controller, CmlLoadReport& report) : m_bOutermost(t_Report == nullptr)
{
    if (!m_bOutermost)
        return;
    report.Clear();
    t_Report = &report;
    t_Controller = controller;
}

CCmlLoadScope::~CCmlLoadScope()
{
    if (!m_bOutermost)
        return;
    t_Report = nullptr;
    t_Controller = nullptr;
}

ICmlController* CCmlLoadScope::CurrentController() { return t_Controller; }

void CCmlLoadScope::NoteSkippedTag(const WCHAR* tag)
{
    if (t_Report)
        t_Report->skippedTags.push_back(Text(tag));
}

void CCmlLoadScope::NoteSkippedElement(const std::u16string& what)
{
    if (t_Report)
        t_Report->skippedElements.push_back(what);
}

void CCmlLoadScope::NoteUntakenAttribute(const WCHAR* name, const WCHAR* value)
{
    if (t_Report)
        t_Report->untakenAttributes.push_back(Text(name) + u"=" + Text(value));
}

void CCmlLoadScope::NoteFailedImage(const std::u16string& path)
{
    if (t_Report)
        t_Report->failedImages.push_back(path);
}

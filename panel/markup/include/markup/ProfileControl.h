// The process-wide front through which the program loads and saves its
// profile documents. It keeps one listener for all callers: each caller sets
// itself as listener and loads in one sequence. It is used on the
// user-interface thread only (the thread that created it); a debug build
// stops on a call from any other thread.
#pragma once

#include "markup/ProfileParser.h"
#include "markup/XmlObject.h"

#include <string>

class IProfileControllerListener {
public:
    // A loaded document; the listener owns the tree from now on.
    virtual void OnLoaded(IXmlObject* root) = 0;
    // The load failed.
    virtual void OnError(std::u16string message) = 0;

protected:
    // A listener that goes while it is the current one is forgotten, so the
    // next load never reaches a destroyed object.
    ~IProfileControllerListener();
};

class IProfileController {
public:
    virtual void SetListener(IProfileControllerListener* listener) = 0;
    // The parser's result; 0 when the control has no parser.
    virtual int Load(const WCHAR* path) = 0;
    // The parser's result; 0 when the control has no parser. The caller keeps the tree.
    virtual int Save(const WCHAR* path, IXmlObject* root) = 0;
    // A new, empty node for a document built in code.
    virtual IXmlObject* CreateNode() = 0;
    // Ends the control; the next GetInstance makes a new one.
    virtual void Destroy() = 0;

protected:
    ~IProfileController() = default;
};

class CProfileControl final : public IProfileController, private IProfileParserListener {
public:
    // The control, created on first use.
    static IProfileController* GetInstance();
    // Clears the listener when it is the current one (no control is created for it).
    static void ForgetListener(IProfileControllerListener* listener);

    void SetListener(IProfileControllerListener* listener) override;
    int Load(const WCHAR* path) override;
    int Save(const WCHAR* path, IXmlObject* root) override;
    IXmlObject* CreateNode() override;
    void Destroy() override;

private:
    CProfileControl();
    ~CProfileControl();

    IXmlObject* CreateNode(const WCHAR* name) override;
    void OnParsed(IXmlObject* root) override;
    void OnError(std::u16string message) override;
    bool OnOwnerThread() const;

    IProfileParser* m_Parser;
    IProfileControllerListener* m_Listener = nullptr;  // not owned
    DWORD m_OwnerThread;
};

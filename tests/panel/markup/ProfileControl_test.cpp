// The process-wide document controller: one instance, one listener that a
// destroyed listener never outlives, and its use from the user-interface
// thread only.
#include "markup/ProfileControl.h"

#include "support/MarkupTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace markup_test;

namespace {

class CLoadListener final : public IProfileControllerListener {
public:
    ~CLoadListener()
    {
        if (tree)
            tree->Release();
    }
    void OnLoaded(IXmlObject* root) override
    {
        ++loads;
        if (tree)
            tree->Release();
        tree = root;
    }
    void OnError(std::u16string message) override { errors.push_back(Narrow(message)); }

    IXmlObject* tree = nullptr;
    int loads = 0;
    std::vector<std::string> errors;
};

class ProfileControl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PutFile(u"C:\\Profile.xml", "<Profile Name=\"p\"><Endpoint/></Profile>")); }
    void TearDown() override { CProfileControl::GetInstance()->Destroy(); }
    TempPc m_Pc;
};

TEST_F(ProfileControl, OneInstanceUntilDestroyedAndLoadsReachTheCurrentListener)
{
    IProfileController* control = CProfileControl::GetInstance();
    EXPECT_EQ(CProfileControl::GetInstance(), control);
    CLoadListener first, second;
    control->SetListener(&first);
    EXPECT_EQ(control->Load(u"C:\\Profile.xml"), 1);
    control->SetListener(&second);
    EXPECT_EQ(control->Load(u"C:\\none.xml"), 0);
    EXPECT_EQ(first.loads, 1);
    ASSERT_NE(first.tree, nullptr);
    EXPECT_EQ(first.tree->GetChildCount(), 1);
    EXPECT_EQ(second.errors, std::vector<std::string>{"Fail to load profile file( C:\\none.xml )"});

    IXmlObject* root = control->CreateNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"");
    root->Init(u"Saved", nullptr);
    EXPECT_EQ(control->Save(u"C:\\Saved.xml", root), 1);
    root->Release();
    EXPECT_EQ(GetFile(u"C:\\Saved.xml"), "<Saved >\n</Saved>\n");

    control->Destroy();
    IProfileController* next = CProfileControl::GetInstance();
    next->SetListener(&first);
    EXPECT_EQ(next->Load(u"C:\\Profile.xml"), 1);
    EXPECT_EQ(first.loads, 2);
}

TEST_F(ProfileControl, ADestroyedListenerIsNeverCalledAndItsTreeIsNotLost)
{
    IProfileController* control = CProfileControl::GetInstance();
    CLoadListener current;
    {
        CLoadListener other;
        control->SetListener(&current);
        // A listener that is not the current one leaves the current in place when it goes.
    }
    EXPECT_EQ(control->Load(u"C:\\Profile.xml"), 1);
    EXPECT_EQ(current.loads, 1);

    auto gone = std::make_unique<CLoadListener>();
    control->SetListener(gone.get());
    gone.reset();
    // The loaded tree has no owner now: the control releases it (the leak
    // checker of the test build would report it otherwise), and nothing
    // reaches the destroyed listener (the address checker would).
    EXPECT_EQ(control->Load(u"C:\\Profile.xml"), 1);
    EXPECT_EQ(control->Load(u"C:\\none.xml"), 0);
    EXPECT_EQ(current.loads, 1);
}

TEST_F(ProfileControl, ACallFromAnotherThreadStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CProfileControl::GetInstance();
    EXPECT_DEBUG_DEATH(
        {
            std::thread other([] { CProfileControl::GetInstance()->Load(u"C:\\Profile.xml"); });
            other.join();
        },
        "OnOwnerThread");
}

}  // namespace

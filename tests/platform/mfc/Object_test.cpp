#include "mfc/Exception.h"
#include "mfc/Object.h"
#include "mfc/PtrArray.h"

#include <gtest/gtest.h>

// Run-time classes are namespace-scope in real code; so are these.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
public:
    int radius = 3;
};
class CSquare : public CShape {
    DECLARE_DYNAMIC(CSquare)
};

IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CCircle, CShape)
IMPLEMENT_DYNAMIC(CSquare, CShape)

namespace {

class CTestException : public CException {
public:
    BOOL GetErrorMessage(WCHAR* buffer, UINT max, UINT* = nullptr) const override
    {
        if (buffer == nullptr || max < 5)
            return FALSE;
        buffer[0] = u'b', buffer[1] = u'a', buffer[2] = u'd', buffer[3] = u'!', buffer[4] = 0;
        return TRUE;
    }
};

TEST(RuntimeClassTest, IsKindOfFollowsTheDeclaredChain)
{
    CCircle circle;
    const CObject& object = circle;
    struct Case {
        const CRuntimeClass* cls;
        BOOL want;
    } cases[] = {
        {RUNTIME_CLASS(CCircle), TRUE}, {RUNTIME_CLASS(CShape), TRUE},   {RUNTIME_CLASS(CObject), TRUE},
        {RUNTIME_CLASS(CSquare), FALSE}, {RUNTIME_CLASS(CException), FALSE}, {nullptr, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object.IsKindOf(c.cls), c.want) << (c.cls ? c.cls->m_lpszClassName : "null");
    EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, static_cast<CObject*>(&circle)), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, static_cast<CObject*>(&circle)), &circle);
}

TEST(RuntimeClassTest, DynCreateClassesAreMadeByNameOthersAreNot)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("CCircle");
    ASSERT_EQ(cls, RUNTIME_CLASS(CCircle));
    CObject* made = cls->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CCircle*>(made)->radius, 3);
    delete made;
    EXPECT_EQ(RUNTIME_CLASS(CSquare)->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
}

TEST(ExceptionTest, ThrownPointerCarriesItsMessageAndDeletesItself)
{
    try {
        throw new CTestException;
    } catch (CException* e) {
        WCHAR text[8];
        EXPECT_FALSE(e->GetErrorMessage(text, 4));
        ASSERT_TRUE(e->GetErrorMessage(text, 8));
        EXPECT_EQ(std::u16string(text), u"bad!");
        e->Delete();  // ASan reports a leak when this does not free
    }
    CException onStack(FALSE);
    onStack.Delete();  // not heap memory: must not be freed
    WCHAR text[4] = u"xyz";
    EXPECT_FALSE(onStack.GetErrorMessage(text, 4));
    EXPECT_EQ(text[0], 0);
}

TEST(PtrArrayTest, InsertRemoveAndGrowKeepOrder)
{
    int v[5] = {};
    CPtrArray a;
    EXPECT_EQ(a.Add(&v[0]), 0);
    EXPECT_EQ(a.Add(&v[2]), 1);
    a.InsertAt(1, &v[1]);
    a.InsertAt(3, &v[3], 2);
    ASSERT_EQ(a.GetSize(), 5);
    a.RemoveAt(4);
    a.SetAtGrow(6, &v[4]);
    void* want[] = {&v[0], &v[1], &v[2], &v[3], nullptr, nullptr, &v[4]};
    ASSERT_EQ(a.GetSize(), 7);
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        EXPECT_EQ(a[i], want[i]) << i;
    CPtrArray b;
    b.Copy(a);
    EXPECT_EQ(b.Append(b), 7);
    EXPECT_EQ(b.GetSize(), 14);
    EXPECT_EQ(b.GetAt(13), &v[4]);
}

TEST(PtrArrayTest, BadIndexesThrowAndChangeNothing)
{
    CPtrArray a;
    a.Add(nullptr);
    auto expectThrow = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (CException* e) {
            e->Delete();
        }
    };
    expectThrow([&] { a.GetAt(1); });
    expectThrow([&] { a.GetAt(-1); });
    expectThrow([&] { a.SetAt(1, nullptr); });
    expectThrow([&] { a.RemoveAt(0, 2); });
    expectThrow([&] { a.RemoveAt(-1); });
    expectThrow([&] { a.InsertAt(2, static_cast<void*>(nullptr)); });
    expectThrow([&] { a.SetAtGrow(-1, nullptr); });
    EXPECT_EQ(a.GetSize(), 1);
}

}  // namespace

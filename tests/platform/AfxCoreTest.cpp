/*
 * Checks the framework core's class descriptors, string formatting and per-thread error value. The
 * descriptor tests use a two-level hierarchy in which each descriptor points at its base's, so a
 * kind test can climb from the circle to CObject.
 */
#include "platform/afx/afx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

class CShape : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &s_runtimeClass; }
};
// The null last member means there is no factory: CreateObject on this descriptor gives null,
// while the derived class below supplies CreateObjectOf and can be made.
const CRuntimeClass CShape::s_runtimeClass = {"CShape", sizeof(CShape), &CObject::s_runtimeClass,
                                              nullptr};

class CCircle : public CShape {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &s_runtimeClass; }
    int m_nRadius = 7;
};
const CRuntimeClass CCircle::s_runtimeClass = {"CCircle", sizeof(CCircle), &CShape::s_runtimeClass,
                                               &CreateObjectOf<CCircle>};

} // namespace

TEST(RuntimeClass, NamesBasesAndDownCasts)
{
    const CCircle circle;
    const CShape shape;
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_TRUE(circle.IsKindOf(RuntimeClassOf<CShape>()));
    EXPECT_TRUE(circle.IsKindOf(RuntimeClassOf<CObject>()));
    EXPECT_FALSE(shape.IsKindOf(RuntimeClassOf<CCircle>()));
}

TEST(RuntimeClass, CreatesOnlyDynamicClasses)
{
    std::unique_ptr<CObject> pObject(RuntimeClassOf<CCircle>()->CreateObject());
    ASSERT_NE(pObject, nullptr);
    ASSERT_TRUE(pObject->IsKindOf(RuntimeClassOf<CCircle>()));
    // The kind check above is what makes this static_cast valid; 7 comes from the member
    // initializer, so a constructor really ran.
    EXPECT_EQ(static_cast<CCircle*>(pObject.get())->m_nRadius, 7);
    EXPECT_EQ(RuntimeClassOf<CShape>()->CreateObject(), nullptr);
}

TEST(String, FormatsTextOfAnyLength)
{
    CString str;
    str.Format("Current Stack Size: %d", 42);
    EXPECT_STREQ(str, "Current Stack Size: 42");
    const std::string longText(5000, 'x');
    // 5000 letters, the bar and one digit make 5002 characters, so the tail from 4998 is the last
    // two letters, the bar and the 7.
    str.Format("%s|%u", longText.c_str(), 7u);
    EXPECT_EQ(str.GetLength(), 5002);
    EXPECT_EQ(str.Str().substr(4998), "xx|7");
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    // Starts at 1, so that ERROR_SUCCESS can only have been written by the other thread.
    DWORD dwSeenByOther = 1;
    std::thread other([&] {
        dwSeenByOther = GetLastError();
        SetLastError(ERROR_OUTOFMEMORY);
    });
    other.join();
    EXPECT_EQ(dwSeenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Registry services: key opening and creation, access rights, value
// queries with their buffer-size statuses, enumeration order.
#include "support/io_fixture.h"

#include <cstring>

namespace kx::nt::test {
namespace {

class ZwRegistryTest : public IoTest {
protected:
    HANDLE CreateKey(const char16_t* path, ACCESS_MASK access, HANDLE root = nullptr, ULONG* disposition = nullptr)
    {
        UNICODE_STRING name = Us(path);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, root, nullptr);
        HANDLE key = nullptr;
        NTSTATUS status = ZwCreateKey(&key, access, &attributes, 0, nullptr, REG_OPTION_NON_VOLATILE, disposition);
        EXPECT_EQ(status, STATUS_SUCCESS) << "creating key";
        return key;
    }

    NTSTATUS OpenKey(const char16_t* path, ACCESS_MASK access, HANDLE* key, HANDLE root = nullptr)
    {
        UNICODE_STRING name = Us(path);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, root, nullptr);
        return ZwOpenKey(key, access, &attributes);
    }

    static NTSTATUS SetDword(HANDLE key, const char16_t* valueName, ULONG value)
    {
        UNICODE_STRING name = Us(valueName);
        return ZwSetValueKey(key, &name, 0, REG_DWORD, &value, sizeof(value));
    }
};

constexpr const char16_t* kSoftware = u"\\Registry\\Machine\\Software";

TEST_F(ZwRegistryTest, QueryOnlyKeyRefusesChanges)
{
    HANDLE writer = CreateKey(u"\\Registry\\Machine\\Software\\Kelvanex", KEY_ALL_ACCESS);
    ASSERT_EQ(SetDword(writer, u"Volume", 7), STATUS_SUCCESS);

    struct Case {
        ACCESS_MASK access;
        NTSTATUS query, set, remove;
    } cases[] = {
        {KEY_QUERY_VALUE, STATUS_SUCCESS, STATUS_ACCESS_DENIED, STATUS_ACCESS_DENIED},
        {KEY_READ, STATUS_SUCCESS, STATUS_ACCESS_DENIED, STATUS_ACCESS_DENIED},
        {GENERIC_READ, STATUS_SUCCESS, STATUS_ACCESS_DENIED, STATUS_ACCESS_DENIED},
        {KEY_SET_VALUE, STATUS_ACCESS_DENIED, STATUS_SUCCESS, STATUS_SUCCESS},
        {KEY_ALL_ACCESS, STATUS_SUCCESS, STATUS_SUCCESS, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "access 0x" << std::hex << c.access);
        ASSERT_EQ(SetDword(writer, u"Volume", 7), STATUS_SUCCESS);
        HANDLE key = nullptr;
        ASSERT_EQ(OpenKey(u"\\REGISTRY\\machine\\software\\KELVANEX", c.access, &key), STATUS_SUCCESS);
        UNICODE_STRING name = Us(u"Volume");
        UCHAR buffer[32];
        ULONG length = 0;
        EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof(buffer), &length), c.query);
        EXPECT_EQ(SetDword(key, u"Volume", 9), c.set);
        EXPECT_EQ(ZwDeleteValueKey(key, &name), c.remove);
        EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
    }
    EXPECT_EQ(ZwClose(writer), STATUS_SUCCESS);
}

TEST_F(ZwRegistryTest, PartialInformationBufferSizes)
{
    HANDLE key = CreateKey(u"\\Registry\\Machine\\Software\\Sizes", KEY_ALL_ACCESS);
    const UCHAR data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    UNICODE_STRING name = Us(u"Blob");
    ASSERT_EQ(ZwSetValueKey(key, &name, 0, REG_BINARY, const_cast<UCHAR*>(data), sizeof(data)), STATUS_SUCCESS);

    const ULONG header = FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data);
    const ULONG full = header + sizeof(data);
    struct Case {
        ULONG length;
        NTSTATUS status;
        bool headerFilled;
        bool dataFilled;
    } cases[] = {
        {0, STATUS_BUFFER_TOO_SMALL, false, false},
        {header - 1, STATUS_BUFFER_TOO_SMALL, false, false},
        {header, STATUS_BUFFER_OVERFLOW, true, false},
        {full - 1, STATUS_BUFFER_OVERFLOW, true, false},
        {full, STATUS_SUCCESS, true, true},
        {full + 16, STATUS_SUCCESS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        alignas(8) UCHAR buffer[64];
        std::memset(buffer, 0xCD, sizeof(buffer));
        ULONG result = 0;
        EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, c.length ? buffer : nullptr, c.length,
                                  &result),
                  c.status);
        EXPECT_EQ(result, full);
        auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
        if (c.headerFilled) {
            EXPECT_EQ(info->Type, REG_BINARY);
            EXPECT_EQ(info->DataLength, sizeof(data));
        } else {
            EXPECT_EQ(buffer[0], 0xCD) << "nothing may be written";
        }
        EXPECT_EQ(std::memcmp(info->Data, data, sizeof(data)) == 0, c.dataFilled);
    }
    EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
}

TEST_F(ZwRegistryTest, FullAndBasicInformationCarryNameAndData)
{
    HANDLE key = CreateKey(u"\\Registry\\Machine\\Software\\Info", KEY_ALL_ACCESS);
    ASSERT_EQ(SetDword(key, u"Gain", 0x01020304), STATUS_SUCCESS);
    UNICODE_STRING name = Us(u"gain");

    alignas(8) UCHAR buffer[128];
    ULONG result = 0;
    ASSERT_EQ(ZwQueryValueKey(key, &name, KeyValueFullInformation, buffer, sizeof(buffer), &result), STATUS_SUCCESS);
    auto* full = reinterpret_cast<PKEY_VALUE_FULL_INFORMATION>(buffer);
    EXPECT_EQ(std::u16string(full->Name, full->NameLength / 2), u"Gain");
    ULONG stored = 0;
    std::memcpy(&stored, buffer + full->DataOffset, sizeof(stored));
    EXPECT_EQ(stored, 0x01020304u);
    EXPECT_EQ(result, full->DataOffset + sizeof(ULONG));

    ASSERT_EQ(ZwQueryValueKey(key, &name, KeyValueBasicInformation, buffer, sizeof(buffer), &result), STATUS_SUCCESS);
    auto* basic = reinterpret_cast<PKEY_VALUE_BASIC_INFORMATION>(buffer);
    EXPECT_EQ(basic->Type, REG_DWORD);
    EXPECT_EQ(result, FIELD_OFFSET(KEY_VALUE_BASIC_INFORMATION, Name) + 8u);
    EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
}

TEST_F(ZwRegistryTest, MissingNamesAndParents)
{
    HANDLE key = nullptr;
    EXPECT_EQ(OpenKey(u"\\Registry\\Machine\\Software\\Nowhere", KEY_READ, &key), STATUS_OBJECT_NAME_NOT_FOUND);

    // Only the last component is created.
    UNICODE_STRING deep = Us(u"\\Registry\\Machine\\Software\\A\\B");
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &deep, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    EXPECT_EQ(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), STATUS_OBJECT_NAME_NOT_FOUND);

    UNICODE_STRING bad = Us(u"\\Registry\\Machine\\\\Software");
    InitializeObjectAttributes(&attributes, &bad, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    EXPECT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_OBJECT_NAME_INVALID);

    HANDLE software = nullptr;
    ASSERT_EQ(OpenKey(kSoftware, KEY_READ, &software), STATUS_SUCCESS);
    UNICODE_STRING name = Us(u"Absent");
    UCHAR buffer[16];
    ULONG result = 0;
    EXPECT_EQ(ZwQueryValueKey(software, &name, KeyValuePartialInformation, buffer, sizeof(buffer), &result),
              STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(ZwClose(software), STATUS_SUCCESS);
}

TEST_F(ZwRegistryTest, RelativeCreateReportsDispositionAndEnumeratesInOrder)
{
    HANDLE parent = CreateKey(u"\\Registry\\Machine\\Software\\Order", KEY_ALL_ACCESS);
    ULONG disposition = 0;
    for (const char16_t* child : {u"beta", u"Alpha", u"gamma"}) {
        HANDLE k = CreateKey(child, KEY_READ, parent, &disposition);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        ZwClose(k);
    }
    HANDLE again = CreateKey(u"ALPHA", KEY_READ, parent, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ZwClose(again);

    for (const char16_t* value : {u"z", u"a", u"m"})
        ASSERT_EQ(SetDword(parent, value, 1), STATUS_SUCCESS);

    std::vector<std::u16string> keys, values;
    alignas(8) UCHAR buffer[128];
    ULONG result = 0;
    for (ULONG i = 0; ZwEnumerateKey(parent, i, KeyBasicInformation, buffer, sizeof(buffer), &result) == STATUS_SUCCESS;
         ++i) {
        auto* info = reinterpret_cast<PKEY_BASIC_INFORMATION>(buffer);
        keys.emplace_back(info->Name, info->NameLength / 2);
    }
    for (ULONG i = 0;
         ZwEnumerateValueKey(parent, i, KeyValueBasicInformation, buffer, sizeof(buffer), &result) == STATUS_SUCCESS;
         ++i) {
        auto* info = reinterpret_cast<PKEY_VALUE_BASIC_INFORMATION>(buffer);
        values.emplace_back(info->Name, info->NameLength / 2);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"a", u"m"}));
    EXPECT_EQ(ZwEnumerateKey(parent, 3, KeyBasicInformation, buffer, sizeof(buffer), &result), STATUS_NO_MORE_ENTRIES);
    ZwClose(parent);
}

TEST_F(ZwRegistryTest, ZwCallsAtDispatchLevelAreViolations)
{
    CaptureViolations();
    HANDLE software = nullptr;
    ASSERT_EQ(OpenKey(kSoftware, KEY_ALL_ACCESS, &software), STATUS_SUCCESS);
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    NTSTATUS status = SetDword(software, u"x", 1);
    KeLowerIrql(old);
    EXPECT_NE(status, STATUS_SUCCESS);
    ASSERT_FALSE(Violations().empty());
    EXPECT_EQ(Violations()[0].kind, NtViolationIrql);
    ZwClose(software);
}

}  // namespace
}  // namespace kx::nt::test

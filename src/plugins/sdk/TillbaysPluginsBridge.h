/*
 * Fixes the binary boundary that separately compiled add-on libraries and the program meet at:
 * status codes, identifiers, strings, tagged values, records and abstract interfaces. Control
 * enters an add-on through its named exports, which hand back an IPlugin; the program then walks
 * commands by index and finds optional abilities through QueryInterface. Control goes the other
 * way when the add-on passes a class identifier and an interface identifier to
 * ITbPluginHost::CreateInstance. The inline helpers are compiled into both sides, so string
 * layout, enumerator values, field offsets and the order of virtual methods must stay equal in
 * both, or an existing library reads the wrong bytes or calls the wrong method.
 */
#pragma once
// The calling contract between the program and its add-ons: the interfaces an
// add-on implements and the program calls, the host services an add-on
// creates through the host object, and the enumerations and records they
// pass. An add-on is a shared library ("*.so" in the program's "Plugins"
// folder) built against this header alone (C++20, no other header of the
// program): it exports TbPluginContractVersion and InitializePluginWS (or
// InitializePluginWR), and may export GetPluginIcon and FinalizePlugin.
//
// Conventions of every interface:
//  - every method returns a 32-bit status (S_OK on success); its result, when
//    it has one, is its last parameter, a pointer the callee fills;
//  - a failed method leaves its message with the object that failed: the
//    caller asks that object for ITbErrorInfo and reads GetErrorDescription;
//  - strings are BSTR (UTF-16 with a length prefix, null = empty): the caller
//    owns the strings it passes in; the callee allocates the strings it hands
//    out with SysAllocString and the caller frees them with SysFreeString;
//  - an interface passed in is the caller's; a callee that keeps it takes its
//    own reference (AddRef);
//  - records are plain structs in natural alignment; the offsets of their
//    fields are those written beside them (and checked below).
//
// The objects an add-on gets from the host are to be called on the thread
// that called the add-on (the program's main thread).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tb::addon {

// ---- Status codes --------------------------------------------------------------------------

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
// A positive status, so Succeeded accepts it although it differs from S_OK. Code that compares
// with S_OK directly would treat it as a failure.
inline constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set, and the cast to a signed 32-bit number makes them
// negative: 0x80004001 becomes -2147467263. Succeeded and Failed rest on that sign.
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
inline constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
// "Class not registered": the host serves no class for the identifier.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);

// Tests the sign and not equality with S_OK, so 0 and 1 both pass, while E_FAIL (0x80004005, that
// is -2147467259) does not.
constexpr bool Succeeded(HRESULT AStatus)
{
    return AStatus >= 0;
}
// The exact complement of Succeeded: a status is one or the other, with no third case for callers
// to handle.
constexpr bool Failed(HRESULT AStatus)
{
    return AStatus < 0;
}

// ---- Identifiers ---------------------------------------------------------------------------

struct TGUID {
    // The fields take 4, 2, 2 and 8 bytes and need no padding, so an identifier is 16 bytes. The
    // defaults make an unset identifier all zero.
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    // Compares the fields in order, including the eight bytes of Data4. QueryInterface
    // implementations depend on it to recognise the identifier they are asked for.
    constexpr bool operator==(const TGUID&) const = default;
};

namespace detail {
// Reads ADigits characters from AFrom and shifts the running value by one hexadecimal digit per
// step. "C15E" goes 12, 193, 3093, 49502, which is 0xC15E. The caller keeps the range inside the
// text and asks for at most eight digits, which is what 32 bits can hold.
constexpr uint32_t HexValue(const char* AText, int AFrom, int ADigits)
{
    uint32_t result = 0;
    for (int i = AFrom; i < AFrom + ADigits; ++i) {
        const char c = AText[i];
        // The throw is there for compile time: an expression that reaches it is no constant, so a
        // mistyped character in a constexpr identifier stops the build. Upper and lower case
        // digits give the same value.
        const uint32_t digit = c >= '0' && c <= '9' ? uint32_t(c - '0')
            : c >= 'A' && c <= 'F'                  ? uint32_t(c - 'A' + 10)
            : c >= 'a' && c <= 'f'                  ? uint32_t(c - 'a' + 10)
                                                    : throw "not a hexadecimal digit";
        result = result * 16 + digit;
    }
    return result;
}
}  // namespace detail

// "C15E8EFE-61AD-4DE3-8E82-995BBCF80D37" (without braces) as an identifier.
constexpr TGUID MakeGuid(const char (&AText)[37])
{
    // The parameter is an array of exactly 37 characters, 36 plus the terminator, so a literal of
    // another length does not compile. The groups start at 0, 9, 14, 19 and 24; the separators at
    // 8, 13, 18 and 23 are stepped over without being checked.
    TGUID result;
    result.Data1 = detail::HexValue(AText, 0, 8);
    result.Data2 = uint16_t(detail::HexValue(AText, 9, 4));
    result.Data3 = uint16_t(detail::HexValue(AText, 14, 4));
    // From here on bytes are stored in the order of the text. For
    // "C15E8EFE-61AD-4DE3-8E82-995BBCF80D37" the fourth group gives 0x8E and then 0x82.
    result.Data4[0] = uint8_t(detail::HexValue(AText, 19, 2));
    result.Data4[1] = uint8_t(detail::HexValue(AText, 21, 2));
    // The last group fills Data4[2] to Data4[7]. In the same example i = 0 reads position 24
    // (0x99) and i = 5 reads position 34 (0x37), the last pair before the terminator.
    for (int i = 0; i < 6; ++i)
        result.Data4[2 + i] = uint8_t(detail::HexValue(AText, 24 + 2 * i, 2));
    return result;
}

// ---- Value types ---------------------------------------------------------------------------

using BSTR = char16_t*;
using VARIANT_BOOL = int16_t;
// True is -1, all sixteen bits set, and not 1. Test a received flag against VARIANT_FALSE: a
// comparison with VARIANT_TRUE misses other nonzero values, and a C++ bool stored directly would
// give 1.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
// Days since 30 December 1899.
using DATE = double;

// A string of ALength characters (a copy of AText, which may be null).
inline BSTR SysAllocStringLen(const char16_t* AText, uint32_t ALength)
{
    // One block holds a four-byte length, the characters and a terminator. Three characters need 4
    // + (3 + 1) * 2 = 12 bytes.
    auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (ALength + 1) * 2u));
    // A failed allocation gives null, which SysStringLen and BstrView read as an empty string, so
    // a caller that must tell the two apart has to check the pointer.
    if (!block)
        return nullptr;
    // The prefix counts bytes and leaves out the terminator: three characters store 6.
    // SysStringLen halves it again.
    block[0] = ALength * 2u;  // the byte length, before the characters
    // The returned pointer lies four bytes into the block, so it is not the address malloc gave.
    // Release it through SysFreeString and not with free or delete.
    auto* text = reinterpret_cast<char16_t*>(block + 1);
    // With text, exactly ALength units are copied, zeros inside it included. With null the
    // characters are zeroed, which gives the caller a buffer of known length to fill.
    if (AText)
        std::memcpy(text, AText, ALength * 2u);
    else
        std::memset(text, 0, ALength * 2u);
    // The terminator lies behind the counted length, so the text can also go to code that expects
    // a zero at the end.
    text[ALength] = 0;
    return text;
}
inline BSTR SysAllocString(std::u16string_view AText)
{
    // Takes the length from the view, so the text needs no terminator. An empty view still
    // allocates a block, with length 0; the result is then a non-null BSTR that the caller has to
    // free like any other.
    return SysAllocStringLen(AText.data(), uint32_t(AText.size()));
}
inline void SysFreeString(BSTR AText)
{
    // Steps back over the length prefix to the address malloc returned; null is accepted. The
    // program and an add-on each compile their own copy of this function, so a string made on one
    // side and freed on the other needs both to share one malloc heap.
    if (AText)
        std::free(reinterpret_cast<uint32_t*>(AText) - 1);
}
inline uint32_t SysStringLen(const char16_t* AText)
{
    // Reads the stored prefix instead of searching for a zero, so a prefix of 6 gives 3. A pointer
    // that did not come from SysAllocString or SysAllocStringLen, such as a literal, has no prefix
    // and must not be passed. The count is in UTF-16 units: a character outside the basic plane
    // counts as two.
    return AText ? reinterpret_cast<const uint32_t*>(AText)[-1] / 2u : 0u;
}
inline std::u16string_view BstrView(const char16_t* AText)
{
    // Null becomes an empty view whose data pointer is still valid. The view owns nothing and ends
    // with the BSTR, which is why callers that free the string first copy the view into a
    // std::u16string.
    return {AText ? AText : u"", SysStringLen(AText)};
}

// UTF-8 text as UTF-16 and back (invalid bytes become U+FFFD).
inline std::u16string Utf8ToUtf16(std::string_view AText)
{
    // Each pass takes one lead byte and the continuation bytes it announces. Malformed input does
    // not fail the call but gives replacement characters, which matters because
    // TTbInterfacedObject::Guard runs this on exception messages inside a noexcept function.
    std::u16string result;
    size_t i = 0;
    while (i < AText.size()) {
        const auto c = uint8_t(AText[i++]);
        // The high bits of the lead byte give the number of bytes that follow: 110 means one, 1110
        // two, 11110 three. A continuation byte without a lead (0x80 to 0xBF) or a byte from 0xF8
        // up matches none and gets -1.
        const int extra = c < 0x80 ? 0
            : (c >> 5) == 6        ? 1
            : (c >> 4) == 14       ? 2
            : (c >> 3) == 30       ? 3
                                   : -1;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three following bytes. For E2 82 AC the code goes 0x2, 0x82, 0x20AC. With extra at -1
        // the loop below does not run, and the replacement character stands.
        uint32_t code = extra < 0 ? 0xFFFD : extra == 0 ? c : uint32_t(c & (0x3F >> extra));
        for (int k = 0; k < extra; ++k) {
            // The byte that breaks the sequence is not consumed, so the next pass starts with it:
            // E2 41 gives U+FFFD followed by "A". The size test comes first, so a sequence cut off
            // at the end reads nothing beyond the text.
            if (i >= AText.size() || (uint8_t(AText[i]) >> 6) != 2) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (uint8_t(AText[i++]) & 0x3F);
        }
        // Codes above 0xFFFF need two UTF-16 units. U+1F600 less 0x10000 is 0xF600; its upper ten
        // bits give D83D and its lower ten DE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            result += char16_t(0xD800 + (code >> 10));
            result += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            // A four-byte sequence can carry values above 0x10FFFF, which UTF-16 has no way to
            // express; these become the replacement character.
            result += char16_t(code > 0x10FFFF ? 0xFFFD : code);
        }
    }
    return result;
}
inline std::string Utf16ToUtf8(std::u16string_view AText)
{
    // The counterpart of Utf8ToUtf16. EAddonCallFailed uses it to carry a UTF-16 message through
    // what(), and Guard turns the message back; well-formed text survives the round trip
    // unchanged.
    std::string result;
    for (size_t i = 0; i < AText.size(); ++i) {
        uint32_t code = AText[i];
        // A high surrogate counts as half of a pair only when a low one follows; the length test
        // keeps a high surrogate at the very end from reading past the view. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00
            && AText[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
            // Skips the low half just used. Without this step the next pass would meet it alone
            // and add a replacement character.
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            // A surrogate without its partner has no UTF-8 form, so it is written as U+FFFD, the
            // bytes EF BF BD.
            code = 0xFFFD;
        }
        // The limits follow the payload of one, two, three and four bytes: 7, 11, 16 and 21 bits.
        // U+20AC falls in the third branch and gives E2 82 AC.
        if (code < 0x80) {
            result += char(code);
        } else if (code < 0x800) {
            result += char(0xC0 | (code >> 6));
            result += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += char(0xE0 | (code >> 12));
            result += char(0x80 | ((code >> 6) & 0x3F));
            result += char(0x80 | (code & 0x3F));
        } else {
            // The four-byte form is reached only by a joined surrogate pair, since a single unit
            // stays below 0x10000. U+1F600 gives F0 9F 98 80.
            result += char(0xF0 | (code >> 18));
            result += char(0x80 | ((code >> 12) & 0x3F));
            result += char(0x80 | ((code >> 6) & 0x3F));
            result += char(0x80 | (code & 0x3F));
        }
    }
    return result;
}

// ---- The base interface --------------------------------------------------------------------

// Every interface derives from IUnknown: QueryInterface by identifier (kIid of
// the interface class), AddRef and Release (the object goes with its last
// reference).
class IUnknown {
public:
    // The standard COM identifier of IUnknown. This class has no TBase, so a walk along the base
    // interfaces, such as detail::InChain, has to stop here.
    static constexpr TGUID kIid = MakeGuid("00000000-0000-0000-C000-000000000046");
    // On success the object has already counted a reference for the caller, who must release it.
    // The pointer stored has to be the one of the requested interface: an object with several
    // interface bases has a different address for each, and the caller casts the void* straight to
    // the type it asked for.
    virtual HRESULT QueryInterface(const TGUID& AIid, void** AObject) = 0;
    // An object built on TTbInterfacedObject starts with a count of 0, so the first holder has to
    // call this; TComPtr's constructor does it for a raw pointer.
    virtual uint32_t AddRef() = 0;
    // Returns the references left. At 0 the objects of TTbInterfacedObject delete themselves
    // inside this call, so the pointer must not be used afterwards.
    virtual uint32_t Release() = 0;

protected:
    // Protected, so deleting through an IUnknown pointer does not compile and lifetime stays with
    // Release. It is not virtual either: a virtual destructor would take places in the method
    // table and shift the methods of the derived interfaces.
    ~IUnknown() = default;
};

// The message of the last failed call on an object: every object of the host
// and of the add-on base classes answers it.
class ITbErrorInfo : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("81D022A0-0FEC-4905-BB30-8022EF0B2698");
    using TBase = IUnknown;
    // The caller frees the returned string. In TTbInterfacedObject the message stays until another
    // guarded call fails, and a success does not clear it, so the text is meaningful only right
    // after a failed status from the same object.
    virtual HRESULT GetErrorDescription(BSTR* Value) = 0;
};

// The message an object left for its failed call (empty when it left none).
inline std::u16string ErrorDescriptionOf(IUnknown* AObject)
{
    // Asks the failed object for its error interface, copies the message and gives back what it
    // borrowed. A null object, an object without that interface and a failed query for the text
    // all give an empty string, so callers need text of their own for that case.
    if (!AObject)
        return {};
    // The query fills a void* with an ITbErrorInfo pointer, and it is cast back to that same type
    // below. Casting AObject directly would be wrong, because the error interface can be a
    // separate base at another address.
    void* info = nullptr;
    if (Failed(AObject->QueryInterface(ITbErrorInfo::kIid, &info)) || !info)
        return {};
    auto* errorInfo = static_cast<ITbErrorInfo*>(info);
    // Starts as null so that the SysFreeString below is harmless when the call fails without
    // storing a string.
    BSTR text = nullptr;
    std::u16string result;
    if (Succeeded(errorInfo->GetErrorDescription(&text)))
        result = std::u16string(BstrView(text));
    // The text was copied above, so the string can go now. The Release after it returns the
    // reference QueryInterface added; the caller's own reference to AObject is untouched.
    SysFreeString(text);
    errorInfo->Release();
    return result;
}

// ---- VARIANT -------------------------------------------------------------------------------

using VARTYPE = uint16_t;
// The tags have the numbers of the Windows Automation types, hence the gaps. The tag decides which
// member of VARIANT's union may be read: iVal for VT_I2, lVal for VT_I4, llVal for VT_I8, dblVal
// for VT_R8.
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_I8 = 20;

// A tagged value; a VT_BSTR or VT_UNKNOWN value is owned by the VARIANT
// (VariantClear frees it).
struct VARIANT {
    // Has to be set together with the matching union member. VariantClear trusts it: VT_BSTR
    // beside a number would make it free that number as a pointer.
    VARTYPE vt = VT_EMPTY;
    // The tag and the three reserved fields fill the first eight bytes, which puts the union at
    // offset 8.
    uint16_t wReserved1 = 0;
    uint16_t wReserved2 = 0;
    uint16_t wReserved3 = 0;
    union {
        // One member of a union can have an initialiser; the widest has it, so a new VARIANT holds
        // eight zero bytes.
        int64_t llVal = 0;
        int32_t lVal;
        int16_t iVal;
        double dblVal;
        DATE date;
        VARIANT_BOOL boolVal;
        // Copying a VARIANT copies this pointer and not the text, and the same holds for punkVal,
        // where no reference is added. Of several copies only one may be cleared.
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};
// The size and the offset are part of the contract, since records embed this type:
// RTillbayInsertUpdateProduct places its next field 16 bytes after CustomID.
static_assert(sizeof(VARIANT) == 16);
static_assert(offsetof(VARIANT, llVal) == 8);

// Frees by tag and then resets the value to VT_EMPTY, so a second call on the same VARIANT does
// nothing. Null is accepted. Numbers, dates and flags own nothing and are simply overwritten.
inline void VariantClear(VARIANT* AValue)
{
    if (!AValue)
        return;
    if (AValue->vt == VT_BSTR)
        SysFreeString(AValue->bstrVal);
    else if (AValue->vt == VT_UNKNOWN && AValue->punkVal)
        AValue->punkVal->Release();
    *AValue = VARIANT();
}

// ---- Enumerations ----

// GUID {5FC8F02B-6EF7-4122-ACF2-6BCCAE4ACBDD}
enum E_Tb_UpdateMethod : int32_t {
    // The fixed int32_t base makes each enumeration four bytes wide, which the record offsets
    // count on. The written values are what compiled add-ons pass, so a new entry needs a new
    // number and existing ones must keep theirs.
    UM_CreateAndModify = 0,
    UM_CreateOnly = 1,
    UM_ModifyOnly = 2,
};

// GUID {CED0215A-D721-4941-B4CE-FD16B3F0EF5A}
enum E_Tb_UpdateStatus : int32_t {
    // Reported per product in R_Tb_UpdateResult::Status, apart from the status of the call itself.
    // A caller has to look at both, because a call that returns S_OK can still carry US_Error.
    US_Added = 0,
    US_Modified = 1,
    US_Skipped = 2,
    US_Error = 3,
};

// GUID {DB9DC071-0CD5-43C9-8A93-93A272C682A6}
enum TillbayDataType : int32_t {
    // Selects the kind of record for the export, delete, custom identifier and store table calls.
    // It is a third numbering beside E_DC_EntityType and E_Tb_EntityType: products are 0 here and
    // orders 4.
    Tb_Products = 0,
    Tb_MapProducts = 1,
    Tb_Customers = 2,
    Tb_MapCustomers = 3,
    Tb_Orders = 4,
    Tb_OrderDetails = 5,
};

// GUID {EFE6C4A1-7181-4208-A912-2C98F215942F}
enum TillbayForms : int32_t {
    // Names the target window for the menu and toolbar calls of ITillbaySupportUtils4 and
    // ITillbaySupportUtils5, where it is the ManagerForm argument.
    Tb_ProductsForm = 0,
    Tb_CustomersForm = 1,
    Tb_OrdersForm = 2,
    Tb_ManufacturersForm = 3,
    Tb_CustomSQLForm = 4,
    Tb_CustomReportsForm = 5,
    Tb_RawTableEditorForm = 6,
};

// GUID {1E46E0F9-B95F-42FF-BEE1-48AB1C47149C}
enum E_Tb_Product_Identification : int32_t {
    // Goes into RTillbayInsertUpdateParam::InsertUpdateIdentification, so one choice made at
    // BeginInsertUpdate holds for the products that follow it.
    PI_ProductID = 0,
    PI_ProductCode = 1,
    PI_CustomID = 2,
};

// GUID {A185F05C-3636-47F4-B04C-A2173B9E0378}
enum E_Tb_CustomIDFieldType : int32_t {
    FT_VarChar = 0,
    FT_Integer = 1,
};

// GUID {7D18A971-88EB-40F1-ACA5-9D927BCBE671}
enum E_Tb_DeleteStatus : int32_t {
    DS_Deleted = 0,
    DS_Error = 1,
};

// GUID {B1EE4546-3F47-4CD2-B65F-9E3ADDB54014}
enum E_DC_EntityType : int32_t {
    // Not interchangeable with E_Tb_EntityType, although the entries look alike: customers are 4
    // in both, but products are 0 here and 1 there, and orders are 5 here and 6 there. A cast
    // between the two compiles and picks the wrong entity.
    DCET_Products = 0,
    DCET_Categories = 1,
    DCET_Languages = 2,
    DCET_Currencies = 3,
    DCET_Customers = 4,
    DCET_Orders = 5,
    DCET_EbayOrders = 6,
    DCET_AmazonOrders = 7,
    DCET_OrdersStatuses = 8,
    DCET_Payments = 9,
    DCET_Shipments = 10,
    DCET_StoreSettings = 11,
    DCET_CustomerGroups = 12,
};

// GUID {00DD895D-44B0-45E0-B3ED-86C7D3804EAC}
enum E_Tb_DataType : int32_t {
    // A numbering of its own, apart from the VARTYPE tags: TbDT_Int is 1 while VT_I4 is 3.
    // Translate between them by case and not by cast.
    TbDT_Bool = 0,
    TbDT_Int = 1,
    TbDT_Int64 = 2,
    TbDT_String = 3,
    TbDT_Float = 4,
    TbDT_Date = 5,
    TbDT_StrArray = 6,
    TbDT_IntArray = 7,
    TbDT_Variant = 8,
    TbDT_Interface = 9,
};

// GUID {366ED510-C57C-4685-84FD-41E7B9B172BA}
enum E_RelationalOperator : int32_t {
    // Stored in TTb_RequestCondition::ConditionOperator. Zero is roEqualTo, so a condition record
    // initialised with empty braces compares for equality.
    roEqualTo = 0,
    roNotEqualTo = 1,
    roGreaterThan = 2,
    roLessThan = 3,
    roGreaterThanOrEqualTo = 4,
    roLessThanOrEqualTo = 5,
    roLike = 6,
    roNotLike = 7,
    roIN = 8,
    roNotIN = 9,
};

// GUID {5B8ABCDF-CDAF-498D-8E73-9C44B309843A}
enum E_Tb_EntityType : int32_t {
    TbET_Category = 0,
    TbET_Products = 1,
    TbET_Languages = 2,
    TbET_Currency = 3,
    TbET_Customers = 4,
    TbET_CustomerGroups = 5,
    TbET_Orders = 6,
    TbET_OrderDetails = 7,
    TbET_OrderStatuses = 8,
    TbET_Payments = 9,
    TbET_Shipments = 10,
    TbET_Features = 11,
    TbET_FeatureGroups = 12,
};

// GUID {0373F839-7B79-4604-821C-100D58449A2F}
enum E_Tb_EmailStatus : int32_t {
    // Zero means sent, so a status field that was merely zeroed reads as a success. Set it
    // explicitly when answering a request.
    TbES_Sent = 0,
    TbES_Error = 1,
    TbES_Delayed = 2,
    TbES_Outgoing = 3,
};

// ---- Records (natural alignment; the offsets are checked below) ----

// GUID {A135354E-187B-4108-9DDB-7A1356658326}
struct TTrackingFieldAccessData {
    // The offsets count eight bytes per string pointer, so the checks below let this header
    // compile only for a target with 64-bit pointers.
    BSTR OrdersTableName;  // offset 0
    BSTR OrdersTableKeyFieldName;  // offset 8
    BSTR TrackingFieldName;  // offset 16
};

// GUID {5AC444BB-4B90-4FF1-916D-094B36C9EA8A}
struct RTillbayProductsFieldsData {
    // The fields have no initialisers. Create the record with empty braces or set every field,
    // otherwise the string pointers hold arbitrary values that the receiver will follow.
    BSTR ProductCode;  // offset 0
    BSTR ProductName;  // offset 8
    // A flag takes two bytes. The double after it needs an offset divisible by eight, so bytes 18
    // to 23 are padding and Price starts at 24.
    VARIANT_BOOL Active;  // offset 16
    double Price;  // offset 24
    int32_t Quantity;  // offset 32
    BSTR Category;  // offset 40
    BSTR Manufacturer;  // offset 48
    E_Tb_UpdateMethod UpdateType;  // offset 56
    BSTR Description;  // offset 64
    BSTR FullDescription;  // offset 72
    // The data ends at byte 82, and the pointers in the record round its size up to 88.
    VARIANT_BOOL UpdateEmptyFields;  // offset 80
};

// GUID {6B8ADEFB-5FFE-4F17-8B65-59591840AA21}
struct RTillbayInsertUpdateProduct {
    int32_t ProductID;  // offset 0
    // A VARIANT takes 16 bytes, so this one covers 8 to 23 and the next string starts at 24. It
    // starts as VT_EMPTY by itself, unlike the plain fields around it, which need the record to be
    // created with empty braces.
    VARIANT CustomID;  // offset 8
    BSTR ProductCode;  // offset 24
    BSTR ProductName;  // offset 32
    VARIANT_BOOL Active;  // offset 40
    double Price;  // offset 48
    int32_t Quantity;  // offset 56
    BSTR Category;  // offset 64
    BSTR Manufacturer;  // offset 72
    BSTR Description;  // offset 80
    BSTR FullDescription;  // offset 88
    BSTR Images;  // offset 96
    // Ends the record at 104 + 16 = 120 bytes. Whoever fills it with a string or an object also
    // has to clear it with VariantClear once the call has returned.
    VARIANT AdditionalFields;  // offset 104
};

// GUID {C2105486-426A-42D1-A527-75261B0D3A05}
struct R_Tb_UpdateResult {
    // The record is an out parameter: the callee allocates ProductCode and Message, and the caller
    // frees both. Start with an empty-braced record so that freeing stays harmless when the call
    // fails early.
    int32_t ProductID;  // offset 0
    BSTR ProductCode;  // offset 8
    E_Tb_UpdateStatus Status;  // offset 16
    BSTR Message;  // offset 24
};

// GUID {A6B40B8B-00A0-4DFD-8FBD-0B2435206D5D}
struct R_Tb_Address {
    // Twelve string pointers without padding, 12 * 8 = 96 bytes. As a result each of them is the
    // caller's to free.
    BSTR FullName;  // offset 0
    BSTR FirstName;  // offset 8
    BSTR LastName;  // offset 16
    BSTR Company;  // offset 24
    BSTR Address1;  // offset 32
    BSTR Address2;  // offset 40
    BSTR City;  // offset 48
    BSTR State;  // offset 56
    BSTR ZipCode;  // offset 64
    BSTR Province;  // offset 72
    BSTR Country;  // offset 80
    BSTR Phone;  // offset 88
};

// GUID {D2128C40-E452-4E55-A07F-403E7E63287E}
struct RTillbayInsertUpdateParam {
    BSTR CustomIDName;  // offset 0
    BSTR LanguageID;  // offset 8
    // Two four-byte enumerations share one eight-byte slot, at 16 and 20, so no padding lies
    // between them.
    E_Tb_UpdateMethod InsertUpdateMethod;  // offset 16
    E_Tb_Product_Identification InsertUpdateIdentification;  // offset 20
    // Eleven two-byte flags run from 24 to 44 without gaps. They end at byte 46, and two bytes of
    // padding bring the string after them to 48. Set them with VARIANT_TRUE or VARIANT_FALSE.
    VARIANT_BOOL UpdateCustomID;  // offset 24
    VARIANT_BOOL UpdateProductCode;  // offset 26
    VARIANT_BOOL UpdateProductName;  // offset 28
    VARIANT_BOOL UpdateActive;  // offset 30
    VARIANT_BOOL UpdatePrice;  // offset 32
    VARIANT_BOOL UpdateQuantity;  // offset 34
    VARIANT_BOOL UpdateCategory;  // offset 36
    VARIANT_BOOL UpdateManufacturer;  // offset 38
    VARIANT_BOOL UpdateDescription;  // offset 40
    VARIANT_BOOL UpdateFullDescription;  // offset 42
    VARIANT_BOOL UpdateImages;  // offset 44
    BSTR AdditionalFieldListForUpdate;  // offset 48
};

// GUID {F924293F-414C-4379-A806-60E60018AAF5}
struct RTillbayDeleteResult {
    E_Tb_DeleteStatus DeleteStatus;  // offset 0
    BSTR ErrorString;  // offset 8
};

// GUID {959B823B-6023-4336-9CBA-676343AD10D4}
struct RTillbayDobaOrderedItemInfo {
    int32_t item_id;  // offset 0
    BSTR carrier;  // offset 8
    // The whole part counts days and the fraction is the time of day: 1.5 is noon on 31 December
    // 1899. Zero is itself a date and so does not say that none was given.
    DATE shipment_date;  // offset 16
    BSTR tracking_number;  // offset 24
    BSTR Status;  // offset 32
    int32_t Quantity;  // offset 40
};

// GUID {29C828BD-51E2-423A-B4F5-4BEE6D82D353}
struct TTb_RequestCondition {
    E_Tb_DataType DataType;  // offset 0
    BSTR FieldName;  // offset 8
    // Carries a tag of its own beside DataType, in the other numbering, so the sender has to keep
    // the two in step. A string value is owned by the VARIANT, while FieldName is freed
    // separately.
    VARIANT FieldValue;  // offset 16
    E_RelationalOperator ConditionOperator;  // offset 32
};

// GUID {7693CEDD-B23B-4BDA-8AB7-33930C893BFE}
struct TTb_Field {
    // The spelling FiledName is the one the offset check uses as well. Renaming it leaves the
    // binary layout alone but breaks the source of code that names the field.
    BSTR FiledName;  // offset 0
    E_Tb_DataType DataType;  // offset 8
    // Uses the four bytes after DataType, so the record is 8 + 4 + 4 = 16 bytes with no padding.
    int32_t FieldSize;  // offset 12
};

// These checks stop the build when a field is moved, inserted or resized, before a changed layout
// can reach a compiled add-on. They work by name and position, so replacing a type with another of
// the same size and alignment passes them and has to be watched by hand.
static_assert(offsetof(TTrackingFieldAccessData, OrdersTableName) == 0);
static_assert(offsetof(TTrackingFieldAccessData, OrdersTableKeyFieldName) == 8);
static_assert(offsetof(TTrackingFieldAccessData, TrackingFieldName) == 16);
static_assert(sizeof(TTrackingFieldAccessData) == 24);
static_assert(offsetof(RTillbayProductsFieldsData, ProductCode) == 0);
static_assert(offsetof(RTillbayProductsFieldsData, ProductName) == 8);
static_assert(offsetof(RTillbayProductsFieldsData, Active) == 16);
static_assert(offsetof(RTillbayProductsFieldsData, Price) == 24);
static_assert(offsetof(RTillbayProductsFieldsData, Quantity) == 32);
static_assert(offsetof(RTillbayProductsFieldsData, Category) == 40);
static_assert(offsetof(RTillbayProductsFieldsData, Manufacturer) == 48);
static_assert(offsetof(RTillbayProductsFieldsData, UpdateType) == 56);
static_assert(offsetof(RTillbayProductsFieldsData, Description) == 64);
static_assert(offsetof(RTillbayProductsFieldsData, FullDescription) == 72);
static_assert(offsetof(RTillbayProductsFieldsData, UpdateEmptyFields) == 80);
// The size check finds fields appended at the end, which no offset check sees. It has a limit:
// this record has six bytes of padding at its tail, and a two-byte field placed there would leave
// the size at 88.
static_assert(sizeof(RTillbayProductsFieldsData) == 88);
static_assert(offsetof(RTillbayInsertUpdateProduct, ProductID) == 0);
static_assert(offsetof(RTillbayInsertUpdateProduct, CustomID) == 8);
static_assert(offsetof(RTillbayInsertUpdateProduct, ProductCode) == 24);
static_assert(offsetof(RTillbayInsertUpdateProduct, ProductName) == 32);
static_assert(offsetof(RTillbayInsertUpdateProduct, Active) == 40);
static_assert(offsetof(RTillbayInsertUpdateProduct, Price) == 48);
static_assert(offsetof(RTillbayInsertUpdateProduct, Quantity) == 56);
static_assert(offsetof(RTillbayInsertUpdateProduct, Category) == 64);
static_assert(offsetof(RTillbayInsertUpdateProduct, Manufacturer) == 72);
static_assert(offsetof(RTillbayInsertUpdateProduct, Description) == 80);
static_assert(offsetof(RTillbayInsertUpdateProduct, FullDescription) == 88);
static_assert(offsetof(RTillbayInsertUpdateProduct, Images) == 96);
static_assert(offsetof(RTillbayInsertUpdateProduct, AdditionalFields) == 104);
// The embedded VARIANT is counted here too: a change of its size would also show at the offset of
// ProductCode and in this sum.
static_assert(sizeof(RTillbayInsertUpdateProduct) == 120);
static_assert(offsetof(R_Tb_UpdateResult, ProductID) == 0);
static_assert(offsetof(R_Tb_UpdateResult, ProductCode) == 8);
static_assert(offsetof(R_Tb_UpdateResult, Status) == 16);
static_assert(offsetof(R_Tb_UpdateResult, Message) == 24);
static_assert(sizeof(R_Tb_UpdateResult) == 32);
static_assert(offsetof(R_Tb_Address, FullName) == 0);
static_assert(offsetof(R_Tb_Address, FirstName) == 8);
static_assert(offsetof(R_Tb_Address, LastName) == 16);
static_assert(offsetof(R_Tb_Address, Company) == 24);
static_assert(offsetof(R_Tb_Address, Address1) == 32);
static_assert(offsetof(R_Tb_Address, Address2) == 40);
static_assert(offsetof(R_Tb_Address, City) == 48);
static_assert(offsetof(R_Tb_Address, State) == 56);
static_assert(offsetof(R_Tb_Address, ZipCode) == 64);
static_assert(offsetof(R_Tb_Address, Province) == 72);
static_assert(offsetof(R_Tb_Address, Country) == 80);
static_assert(offsetof(R_Tb_Address, Phone) == 88);
static_assert(sizeof(R_Tb_Address) == 96);
static_assert(offsetof(RTillbayInsertUpdateParam, CustomIDName) == 0);
static_assert(offsetof(RTillbayInsertUpdateParam, LanguageID) == 8);
static_assert(offsetof(RTillbayInsertUpdateParam, InsertUpdateMethod) == 16);
static_assert(offsetof(RTillbayInsertUpdateParam, InsertUpdateIdentification) == 20);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateCustomID) == 24);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateProductCode) == 26);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateProductName) == 28);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateActive) == 30);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdatePrice) == 32);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateQuantity) == 34);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateCategory) == 36);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateManufacturer) == 38);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateDescription) == 40);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateFullDescription) == 42);
static_assert(offsetof(RTillbayInsertUpdateParam, UpdateImages) == 44);
static_assert(offsetof(RTillbayInsertUpdateParam, AdditionalFieldListForUpdate) == 48);
static_assert(sizeof(RTillbayInsertUpdateParam) == 56);
static_assert(offsetof(RTillbayDeleteResult, DeleteStatus) == 0);
static_assert(offsetof(RTillbayDeleteResult, ErrorString) == 8);
static_assert(sizeof(RTillbayDeleteResult) == 16);
static_assert(offsetof(RTillbayDobaOrderedItemInfo, item_id) == 0);
static_assert(offsetof(RTillbayDobaOrderedItemInfo, carrier) == 8);
static_assert(offsetof(RTillbayDobaOrderedItemInfo, shipment_date) == 16);
static_assert(offsetof(RTillbayDobaOrderedItemInfo, tracking_number) == 24);
static_assert(offsetof(RTillbayDobaOrderedItemInfo, Status) == 32);
static_assert(offsetof(RTillbayDobaOrderedItemInfo, Quantity) == 40);
static_assert(sizeof(RTillbayDobaOrderedItemInfo) == 48);
static_assert(offsetof(TTb_RequestCondition, DataType) == 0);
static_assert(offsetof(TTb_RequestCondition, FieldName) == 8);
static_assert(offsetof(TTb_RequestCondition, FieldValue) == 16);
static_assert(offsetof(TTb_RequestCondition, ConditionOperator) == 32);
static_assert(sizeof(TTb_RequestCondition) == 40);
static_assert(offsetof(TTb_Field, FiledName) == 0);
static_assert(offsetof(TTb_Field, DataType) == 8);
static_assert(offsetof(TTb_Field, FieldSize) == 12);
static_assert(sizeof(TTb_Field) == 16);

// ---- Interfaces ----

class IPlugin;
// Interfaces refer to each other before they are defined; get_PluginCommand, for instance, returns
// an IPluginCommand. The methods use such classes through pointers, for which a declaration is
// enough.
class IPluginCommand;
class IPluginSettings;
class IPluginWithSchedulerSupport;
class IPluginSchedulerTask;
class ITbNotifyEvent;
class ITillbaySupportUtils;
class ITillbaySupportUtils2;
class ITillbaySupportUtils3;
class ITillbaySupportUtils4;
class ITillbaySupportUtils5;
class ITillbaySupportUtils6;
class ITillbaySupportUtils7;
class ITillbaySupportUtils8;
class ITillbayExportData;
class ITillbayExportData2;
class ITillbayDataUpdate;
class ITillbayDataUpdate2;
class ITillbayInsertUpdateProduct;
class ITillbayDeleteData;
class ITillbayCustomID;
class ITillbayLanguageList;
class ITillbayCategoryTreeList;
class ITillbayGetDataContainer;
class ITillbayGetDataContainer2;
class ITillbaySchedulerSupport;
class ITillbayPluginsEbay;
class ITillbayPluginsDoba;
class ITillbayPluginsDoba2;
class ITillbayShippingLabel;
class ITillbayPluginsICEcatBridge;
class ITillbayPluginsICEcatBridge2;
class ITb_Value;
class ITb_List;
class ITb_DC_Field;
class ITb_DC_Item;
class ITb_DataContainer;
class ITb_RequestCondition;
class ITb_RequestParams;
class ITb_Entity;
class ITb_SqlManager;
class ITb_DataSet;
class ITb_Fields;
class ITb_FtpManager;
class ITb_EmailManager;
class ITb_SendEmailRequest;
class ITb_SendEmailResponse;
class ITb_WebBrowser;
class ITb_OAuthLoginEvents;

// Interface for Tillbay Plugins.
class IPlugin : public IUnknown {
public:
    // Each interface needs a kIid and a TBase of its own. If a derived one left out kIid, the name
    // would resolve to the base's identifier, and a query for the derived interface would be
    // answered with an object that may implement no more than the base.
    static constexpr TGUID kIid = MakeGuid("C15E8EFE-61AD-4DE3-8E82-995BBCF80D37");
    using TBase = IUnknown;
    // The order of the virtual methods is the binary interface: they follow the three of IUnknown,
    // and callers reach them by position. Inserting, removing or reordering one breaks compiled
    // add-ons. New methods go into a new interface with its own identifier.
    virtual HRESULT get_PluginName(BSTR* Value) = 0;
    virtual HRESULT get_PluginDescription(BSTR* Value) = 0;
    virtual HRESULT get_PluginVersion(BSTR* Value) = 0;
    virtual HRESULT get_PluginID(BSTR* Value) = 0;
    // Indexes run from 0 to get_CommandsCount less one. The add-on base class answers an index
    // outside that range with S_OK and a null pointer, so check the pointer as well as the status.
    // A non-null result carries a reference for the caller to release.
    virtual HRESULT get_PluginCommand(int32_t iIndex, IPluginCommand** Value) = 0;
    virtual HRESULT get_CommandsCount(int32_t* Value) = 0;
};

// Interface for Tillbay Plugin Command.
class IPluginCommand : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("3AB30B1C-C006-48A2-8D81-DC788ABF54C2");
    using TBase = IUnknown;
    virtual HRESULT get_CommandCaption(BSTR* Value) = 0;
    virtual HRESULT get_CommandID(BSTR* Value) = 0;
    // Has no result parameter, so the status is the sole report. After a failure, read the message
    // with ErrorDescriptionOf on this command object and not on the add-on that supplied it.
    virtual HRESULT CommandExecute() = 0;
};

class IPluginSettings : public IPlugin {
public:
    static constexpr TGUID kIid = MakeGuid("8E7B022D-0DDA-4BCB-8DF3-7235EB89B1CC");
    using TBase = IPlugin;
    // An optional ability: query the add-on for IPluginSettings and treat E_NOINTERFACE as having
    // no settings. The interface extends IPlugin, so the same pointer also serves the basic
    // methods.
    virtual HRESULT ShowSettings() = 0;
};

class IPluginWithSchedulerSupport : public IPlugin {
public:
    // As this extends IPlugin, an object that lists just this interface still answers a query for
    // IPlugin: detail::InChain follows TBase from here.
    static constexpr TGUID kIid = MakeGuid("67C71D02-65A3-4CB0-A2D0-D3851B20BCA2");
    using TBase = IPlugin;
    virtual HRESULT get_PluginSchedulerTaskCount(int32_t* Value) = 0;
    // Behaves differently from get_PluginCommand in the add-on base class: an index out of range
    // gives E_FAIL with the message "List index out of bounds (5)" for index 5, instead of S_OK
    // with null.
    virtual HRESULT get_PluginSchedulerTask(int32_t aTaskIndex, IPluginSchedulerTask** Result) = 0;
};

class IPluginSchedulerTask : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("46D3054D-B39D-4FA5-9705-A3F408F5CABC");
    using TBase = IUnknown;
    virtual HRESULT get_TaskName(BSTR* Value) = 0;
    virtual HRESULT get_TaskConfigList(BSTR* Value) = 0;
    virtual HRESULT get_TaskID(BSTR* Value) = 0;
    // Two levels of outcome: a failed status means the call broke off, while S_OK with Result
    // false means the task ran and did not succeed. In the add-on base class an exception leaves
    // both out parameters unwritten, so set them to null and false beforehand. The caller frees
    // the log.
    virtual HRESULT ExecuteTask(BSTR ATaskConfigID, BSTR* ATaskResultLog, VARIANT_BOOL* Result) = 0;
    // ATaskConfigID goes in and comes out. The add-on base class frees the string it receives and
    // stores a new one in its place, so pass a string from SysAllocString or null, and keep no
    // other pointer to it. Free whatever is there after the call.
    virtual HRESULT CreateOrModifyConfiguration(BSTR* ATaskConfigID, VARIANT_BOOL* Result) = 0;
};

class ITbNotifyEvent : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("831A2473-1099-4A41-B75A-F9CE3B85506E");
    using TBase = IUnknown;
    // Here the roles are reversed: the add-on implements the object and hands it in when it adds a
    // menu item or button, and the program calls back. The library must stay loaded for as long as
    // a reference to the object is held.
    virtual HRESULT Execute() = 0;
    virtual HRESULT get_ID(BSTR* Value) = 0;
    virtual HRESULT OnUpdate(VARIANT_BOOL* Value) = 0;
};

class ITillbaySupportUtils : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("ED43E368-E398-4D87-A486-67A32AE1E6E9");
    using TBase = IUnknown;
    virtual HRESULT SuspendMainSqlMonitor(VARIANT_BOOL SuspendMonitor) = 0;
    virtual HRESULT AddLogStr(BSTR LogString, BSTR MethodName, BSTR PluginName) = 0;
    virtual HRESULT NormalizeSQLTableNames(BSTR SourceSQL, BSTR* Value) = 0;
    virtual HRESULT AddAfterRestoreEventToList(ITbNotifyEvent* AfterRestoreEvent) = 0;
    virtual HRESULT RemoveAfterRestoreEventFromList(ITbNotifyEvent* AfterRestoreEvent) = 0;
    virtual HRESULT get_ManagerSettings_S(BSTR Index, BSTR* Value) = 0;
    virtual HRESULT put_ManagerSettings_S(BSTR Index, BSTR ManagerSettings_S) = 0;
    virtual HRESULT get_ManagerSettings_I(BSTR Index, int32_t* Value) = 0;
    virtual HRESULT put_ManagerSettings_I(BSTR Index, int32_t ManagerSettings_I) = 0;
    virtual HRESULT get_ManagerSettings_B(BSTR Index, VARIANT_BOOL* Value) = 0;
    virtual HRESULT put_ManagerSettings_B(BSTR Index, VARIANT_BOOL ManagerSettings_B) = 0;
    // The handle is a 32-bit number, so a 64-bit pointer does not fit in it and must not be cast
    // through it.
    virtual HRESULT GetFocusedModalFormHandle(int32_t* Value) = 0;
    virtual HRESULT GetIniFileName(BSTR* Value) = 0;
    virtual HRESULT ExecCustomSQL(BSTR SQL, int32_t* Value) = 0;
    virtual HRESULT AddMenuItemToOrdersForm(BSTR ID, BSTR Caption, ITbNotifyEvent* Event) = 0;
    // Takes only the identifier, so the caller has to keep the ID it passed to
    // AddMenuItemToOrdersForm.
    virtual HRESULT RemoveMenuItemFromOrdersForm(BSTR ID) = 0;
    virtual HRESULT GetApplicationDirectory(BSTR* Value) = 0;
    virtual HRESULT GetApplicationExeName(BSTR* Value) = 0;
    virtual HRESULT GetUserAppDataDir(BSTR* Value) = 0;
    // The names are close: AFileNam is the input and AFileName, the last parameter, receives the
    // answer as a string the caller frees.
    virtual HRESULT GetFileVersion(BSTR AFileNam, VARIANT_BOOL ShowBuild, BSTR* AFileName) = 0;
    virtual HRESULT ShowStdMessage_1(BSTR MessageStr, int32_t AdditionalFlags) = 0;
    virtual HRESULT NeedConfirmation_1(
        BSTR TextMessage, int32_t AdditionalFlags, VARIANT_BOOL* Value) = 0;
    virtual HRESULT get_ManagerValuePresent(BSTR ValueName, VARIANT_BOOL* Value) = 0;
    virtual HRESULT SaveManagerSettings() = 0;
    virtual HRESULT GetMainFormHandle(int32_t* Value) = 0;
    virtual HRESULT GetApplicationHandle(int32_t* Value) = 0;
    virtual HRESULT DisableTaskWindows() = 0;
    virtual HRESULT EnableTaskWindows() = 0;
    virtual HRESULT BringAppToFront() = 0;
    // The result can own a string or an object. Pass a freshly constructed VARIANT and call
    // VariantClear on it afterwards.
    virtual HRESULT GetCustomSQLResult(BSTR SQL, VARIANT* Value) = 0;
    virtual HRESULT GetCustomSQLResultArray(BSTR SQL, VARIANT* Value) = 0;
    virtual HRESULT PostDataToDataBase(BSTR TableName, BSTR KeyFieldName, BSTR DataStr,
        BSTR FieldNameMappingList, VARIANT_BOOL* Value) = 0;
    virtual HRESULT GetDataFromDataBase(BSTR SQL, BSTR* Value) = 0;
};

class ITillbaySupportUtils2 : public ITillbaySupportUtils {
public:
    // Versions 2 to 7 each extend the one before, so methods keep their positions and a pointer to
    // a later version also works where an earlier one is expected. An add-on should ask for the
    // lowest version that has what it needs.
    static constexpr TGUID kIid = MakeGuid("F01240AD-E76C-4969-9EF7-9785AB7D42D2");
    using TBase = ITillbaySupportUtils;
    // Adds the icon under a new name. An overload called AddMenuItemToOrdersForm would hide the
    // inherited method from callers holding this type.
    virtual HRESULT AddMenuItemToOrdersForm_1(
        BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr) = 0;
    virtual HRESULT AddButtonToOrdersToolBar(
        BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr) = 0;
};

class ITillbaySupportUtils3 : public ITillbaySupportUtils2 {
public:
    static constexpr TGUID kIid = MakeGuid("2A1EF31A-7F59-45D7-A496-6E9189383B52");
    using TBase = ITillbaySupportUtils2;
    virtual HRESULT PluginAccessEnabled(VARIANT_BOOL* Value) = 0;
    // No result parameter: a refusal can reach the add-on only as a failed status, so ignoring the
    // status means going on without the right. PluginAccessEnabled gives the same kind of answer
    // as a flag.
    virtual HRESULT RaiseAccessDeniedExceptionIfAccessNotGranted() = 0;
};

class ITillbaySupportUtils4 : public ITillbaySupportUtils3 {
public:
    static constexpr TGUID kIid = MakeGuid("08BD43FA-18D9-4622-BFF1-7A2F5702E19A");
    using TBase = ITillbaySupportUtils3;
    virtual HRESULT AddItemToFormPopupMenu(
        BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr, TillbayForms ManagerForm) = 0;
    virtual HRESULT AddButtonToFormToolBar(
        BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr, TillbayForms ManagerForm) = 0;
    virtual HRESULT GetSelectedRecordCount(TillbayDataType DataType, int32_t* Result) = 0;
};

class ITillbaySupportUtils5 : public ITillbaySupportUtils4 {
public:
    static constexpr TGUID kIid = MakeGuid("3E4306B1-B238-4473-89A5-69A04C1F15B4");
    using TBase = ITillbaySupportUtils4;
    // The method of version 4 with AddToSubmenu appended. The earlier one keeps its place, so
    // add-ons built for version 4 go on calling what they were compiled for.
    virtual HRESULT AddItemToFormPopupMenu2(BSTR ID, BSTR Caption, ITbNotifyEvent* Event,
        BSTR IconStr, TillbayForms ManagerForm, VARIANT_BOOL AddToSubmenu) = 0;
    virtual HRESULT AddButtonToFormToolBar2(BSTR ID, BSTR Caption, ITbNotifyEvent* Event,
        BSTR IconStr, TillbayForms ManagerForm, VARIANT_BOOL AddToSubmenu) = 0;
};

class ITillbaySupportUtils6 : public ITillbaySupportUtils5 {
public:
    static constexpr TGUID kIid = MakeGuid("C3DC6565-F0F4-4C17-A732-C8EEF1AE74D2");
    using TBase = ITillbaySupportUtils5;
    virtual HRESULT GetStoreTableName(TillbayDataType aDataType, BSTR* Result) = 0;
    virtual HRESULT UpdateStoreData(
        TillbayDataType aDataType, BSTR aDataRecordID, BSTR aFieldName, BSTR aFieldValue) = 0;
    virtual HRESULT GetStoreConnectionKey(BSTR* Result) = 0;
};

class ITillbaySupportUtils7 : public ITillbaySupportUtils6 {
public:
    static constexpr TGUID kIid = MakeGuid("EC874F24-6054-4599-BB0B-32E3376EBDF3");
    using TBase = ITillbaySupportUtils6;
    // Params is passed by value, which copies the pointer inside it and not the content. The
    // caller still owns the content and clears it after the call.
    virtual HRESULT DoAction(BSTR Action, VARIANT Params, VARIANT_BOOL* Value) = 0;
};

class ITillbaySupportUtils8 : public IUnknown {
public:
    // Starts again from IUnknown and does not extend version 7, so a pointer to it gives none of
    // the earlier methods. An add-on that needs both holds two interface pointers.
    static constexpr TGUID kIid = MakeGuid("1EF42CC0-CD45-4937-81B4-2240B9B17F70");
    using TBase = IUnknown;
    // The value object is an input: a single pointer cannot hand back a new object, so the caller
    // creates one first and passes it in.
    virtual HRESULT GetManagerValue(BSTR AName, ITb_Value* aValue, VARIANT_BOOL* Result) = 0;
    virtual HRESULT GetManagerType(int32_t* Result) = 0;
};

class ITillbayExportData : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("7EEE91CB-DA6B-431D-8869-43421FF94421");
    using TBase = IUnknown;
    virtual HRESULT GetAllTbData(TillbayDataType DataType, BSTR* Result) = 0;
    virtual HRESULT GetSelectedTbData(TillbayDataType DataType, BSTR* Result) = 0;
    virtual HRESULT GetRecordDataByIDs(TillbayDataType DataType, BSTR IDList, BSTR* Result) = 0;
    virtual HRESULT GetFieldList(TillbayDataType DataType, BSTR* Result) = 0;
    virtual HRESULT GetDataForFields(
        TillbayDataType DataType, BSTR Fields, BSTR IDList, BSTR* Result) = 0;
};

class ITillbayExportData2 : public ITillbayExportData {
public:
    static constexpr TGUID kIid = MakeGuid("7DE8D9D8-3CE2-4ADF-873A-8C4A19C0E19E");
    using TBase = ITillbayExportData;
    virtual HRESULT GetFieldList2(TillbayDataType DataType, BSTR IgnoreList, BSTR* Result) = 0;
    virtual HRESULT GetIDFieldName(TillbayDataType DataType, BSTR* Result) = 0;
};

class ITillbayDataUpdate : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("5B4CA5B0-AD12-4FAB-A68F-72BDDA9DB40E");
    using TBase = IUnknown;
    // The record travels by value, 88 bytes, yet its strings stay the caller's. The text in the
    // result belongs to the caller too.
    virtual HRESULT InsertUpdateProduct(
        RTillbayProductsFieldsData AProductRecord, R_Tb_UpdateResult* Result) = 0;
};

class ITillbayDataUpdate2 : public IUnknown {
public:
    // In spite of the number this does not extend ITillbayDataUpdate, so an object has to list
    // both interfaces to answer for both.
    static constexpr TGUID kIid = MakeGuid("A47BF1E5-5926-4327-AFE3-AAC254C34B6C");
    using TBase = IUnknown;
    virtual HRESULT InsertUpdateProduct2(RTillbayProductsFieldsData AProductRecord,
        BSTR aAdditFieldsData, R_Tb_UpdateResult* Result) = 0;
};

class ITillbayInsertUpdateProduct : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("6CCCE197-105C-446E-88C1-898A7FB14AD7");
    using TBase = IUnknown;
    // Opens a run of updates. InsertUpdateProduct carries no options, so the method, the
    // identification and the field flags come from here; call this first and EndInsertUpdate after
    // the last product.
    virtual HRESULT BeginInsertUpdate(RTillbayInsertUpdateParam aInitParam) = 0;
    virtual HRESULT EndInsertUpdate() = 0;
    // Shares its name with the method of ITillbayDataUpdate but takes the 120-byte record with
    // CustomID and AdditionalFields, so the two are not interchangeable.
    virtual HRESULT InsertUpdateProduct(
        RTillbayInsertUpdateProduct AProductRecord, R_Tb_UpdateResult* Result) = 0;
    virtual HRESULT GetProductAdditionalFieldsList(BSTR* Result) = 0;
};

class ITillbayDeleteData : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("1E3B3D60-E35C-4C2B-A418-8D94C478D0AD");
    using TBase = IUnknown;
    // The outcome is in the record as well as in the status: check DeleteStatus after S_OK, and
    // free ErrorString in either case.
    virtual HRESULT DeleteData(TillbayDataType DataType, BSTR ID, RTillbayDeleteResult* Result) = 0;
};

class ITillbayCustomID : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("DC0A31A7-0DEF-4C38-8797-9B25553962D4");
    using TBase = IUnknown;
    virtual HRESULT GetCustomIDFieldList(
        E_Tb_CustomIDFieldType FieldType, TillbayDataType DataType, BSTR* Result) = 0;
    virtual HRESULT CreateNewCustomIDField(BSTR FieldName, E_Tb_CustomIDFieldType FieldType,
        TillbayDataType DataType, BSTR* Result) = 0;
    virtual HRESULT GetCustomIDToIDRelation(
        BSTR FieldName, TillbayDataType DataType, BSTR* Result) = 0;
    virtual HRESULT SetCustomIDValue(TillbayDataType DataType, BSTR ID, BSTR CustomIDFieldName,
        VARIANT CustomIDValue, BSTR* Result) = 0;
};

class ITillbayLanguageList : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("C5111943-9206-4C3C-A5D8-3041FC4A7FEB");
    using TBase = IUnknown;
    virtual HRESULT GetLanguageList(BSTR* Result) = 0;
    virtual HRESULT GetCurrentLanguageID(BSTR* Result) = 0;
};

class ITillbayCategoryTreeList : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("0C074138-A1B0-439A-B49B-8EEAFBFACEBF");
    using TBase = IUnknown;
    virtual HRESULT GetCategoryTreeList(BSTR LanguageID, BSTR* Result) = 0;
};

class ITillbayGetDataContainer : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("BC686EF8-1065-4EFC-967A-8A0685C9985F");
    using TBase = IUnknown;
    // The result is a plain 64-bit integer and not an ITb_DataContainer pointer, so the signature
    // itself hands over no reference to release.
    virtual HRESULT GetDataContainer(int64_t* Result) = 0;
};

class ITillbayGetDataContainer2 : public ITillbayGetDataContainer {
public:
    static constexpr TGUID kIid = MakeGuid("32E9777F-169A-4DE0-98FD-F5A41D52FCD5");
    using TBase = ITillbayGetDataContainer;
    virtual HRESULT SetDataContainer(E_DC_EntityType AEntityType, BSTR aValue, BSTR* Result) = 0;
    virtual HRESULT IsSetDataSupported(E_DC_EntityType AEntity, VARIANT_BOOL* Result) = 0;
};

class ITillbaySchedulerSupport : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("45725EB9-8D63-41AF-9583-528A3740FD1B");
    using TBase = IUnknown;
    virtual HRESULT AddTaskToScheduler(
        BSTR APluginMethod, BSTR AConfiguration, VARIANT_BOOL* Result) = 0;
};

class ITillbayPluginsEbay : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("F299F0DE-6227-4EF3-9A8D-AE7C13817811");
    using TBase = IUnknown;
    virtual HRESULT GetProductsData(VARIANT_BOOL AOnlyFields, BSTR LangID, BSTR AIDList,
        VARIANT_BOOL AOnlyInStock, VARIANT_BOOL AOnlyWithPositiveQuantity, BSTR* Result) = 0;
    virtual HRESULT GetProductsIDFieldName(BSTR* Result) = 0;
    virtual HRESULT GetAdditionalMacroList(BSTR* Result) = 0;
    virtual HRESULT GetCurrentConnectionName(BSTR* Result) = 0;
    virtual HRESULT GetProdToCatIDRelations(BSTR ACatIDList, BSTR* Result) = 0;
    virtual HRESULT GetSelectedProductsIDList(BSTR* Result) = 0;
};

class ITillbayPluginsDoba : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("6E06928E-AE37-4DB0-8785-57F9644B85DC");
    using TBase = IUnknown;
    virtual HRESULT GetOrders(BSTR AProductsCustomIDFieldName, BSTR AOrdersCustomIDFieldName,
        BSTR AFilterByStatus, VARIANT_BOOL AOnlySelected, BSTR* Result) = 0;
    virtual HRESULT GetOrdersProducts(
        BSTR AOrderID, BSTR AProductsCustomIDFieldName, BSTR* Result) = 0;
    virtual HRESULT GetOrdersStatuses(BSTR ALanguageID, BSTR* Result) = 0;
    virtual HRESULT GetOrdersToFund(BSTR AOrdersCustomIDFieldName, BSTR AOrdersCustomIDFilterStr,
        BSTR AFilterByStatus, BSTR* Result) = 0;
};

class ITillbayPluginsDoba2 : public ITillbayPluginsDoba {
public:
    static constexpr TGUID kIid = MakeGuid("F3B7379E-5D23-4ECF-87F1-D68677C0CC80");
    using TBase = ITillbayPluginsDoba;
    virtual HRESULT StartOrdersSynchronize() = 0;
    virtual HRESULT StopOrdersSynchronize() = 0;
    // Sets the order that the following calls belong to: UpdateDobaOrderedItem receives a product
    // but no order. The sequence is therefore BeginUpdateOrder, the items, then EndUpdateOrder,
    // one order at a time.
    virtual HRESULT BeginUpdateOrder(BSTR AOrderID, BSTR AOrderStatus) = 0;
    virtual HRESULT UpdateDobaOrderedItem(
        BSTR AProductId, RTillbayDobaOrderedItemInfo ADobaOrderedItemInfo) = 0;
    // Two results: the flag for the outcome and a message string, which the caller frees whatever
    // the flag says.
    virtual HRESULT EndUpdateOrder(BSTR* AErrorMessage, VARIANT_BOOL* Result) = 0;
    virtual HRESULT GetOrdersToSynchronize(BSTR AOrdersCustomIDFieldName, BSTR AOrdersIDFilterStr,
        BSTR AFilterByStatus, BSTR* Result) = 0;
};

class ITillbayShippingLabel : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("F34CA358-144F-4741-8904-021CE6E2B67B");
    using TBase = IUnknown;
    virtual HRESULT GetStoreAddress(R_Tb_Address* Result) = 0;
    virtual HRESULT GetOrdersList(BSTR TrackingField, BSTR* Result) = 0;
    virtual HRESULT GetOrderProducts(BSTR OrderID, BSTR* Result) = 0;
    virtual HRESULT GetOrderTable(BSTR* Result) = 0;
    // The address is passed by value even when UpdateShipAddress is false, so hand over an
    // empty-braced record in that case and not an uninitialised one. ResultError is the caller's
    // to free.
    virtual HRESULT UpdateOrderData(BSTR OrderID, BSTR TrackingField, BSTR TrackingNumber,
        BSTR ShippingName, double ShippingCost, VARIANT_BOOL UpdateShipAddress,
        R_Tb_Address ShipAddress, BSTR* ResultError) = 0;
    virtual HRESULT GetTrackField(BSTR* Result) = 0;
};

class ITillbayPluginsICEcatBridge : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("218C0FBC-C44F-43EC-B204-FF12BD39718F");
    using TBase = IUnknown;
    virtual HRESULT GetStoreConnectionKey(BSTR* Result) = 0;
    virtual HRESULT GetStoreProducts(
        BSTR AdditFieldsList, VARIANT_BOOL GetSelectedData, BSTR* Result) = 0;
    virtual HRESULT GetStoreLanguages(BSTR* Result) = 0;
    virtual HRESULT SetICEcatProductsData(BSTR Value) = 0;
};

class ITillbayPluginsICEcatBridge2 : public ITillbayPluginsICEcatBridge {
public:
    static constexpr TGUID kIid = MakeGuid("253D5BBE-65A0-4107-951F-9722E5907355");
    using TBase = ITillbayPluginsICEcatBridge;
    virtual HRESULT SetProductFeatures(int32_t aProdID, BSTR aValue, R_Tb_UpdateResult* Result) = 0;
    virtual HRESULT CanUpdateFeatures(VARIANT_BOOL* Result) = 0;
    // BeginUpdate and EndUpdate bracket a series of SetProductFeatures calls. Unlike the bracket
    // for orders they carry no identifier, because SetProductFeatures names its product in each
    // call.
    virtual HRESULT BeginUpdate() = 0;
    virtual HRESULT EndUpdate() = 0;
};

class ITb_Value : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("C1EF39A1-9875-46E4-B1BD-CBC1D00AEE67");
    using TBase = IUnknown;
    virtual HRESULT get_AsString(BSTR* Value) = 0;
    virtual HRESULT put_AsString(BSTR AsString) = 0;
    virtual HRESULT get_AsInteger(int32_t* Value) = 0;
    virtual HRESULT put_AsInteger(int32_t AsInteger) = 0;
    virtual HRESULT get_AsInt64(int64_t* Value) = 0;
    virtual HRESULT put_AsInt64(int64_t AsInt64) = 0;
    virtual HRESULT get_AsFloat(double* Value) = 0;
    virtual HRESULT put_AsFloat(double AsFloat) = 0;
    virtual HRESULT get_AsDateTime(DATE* Value) = 0;
    virtual HRESULT put_AsDateTime(DATE AsDateTime) = 0;
    virtual HRESULT get_AsBoolean(VARIANT_BOOL* Value) = 0;
    virtual HRESULT put_AsBoolean(VARIANT_BOOL AsBoolean) = 0;
    virtual HRESULT get_AsVariant(VARIANT* Value) = 0;
    virtual HRESULT put_AsVariant(VARIANT AsVariant) = 0;
    // Tells which of the typed accessors fits the content. Read it first when the type is not
    // known; the interface itself does not promise conversions between types.
    virtual HRESULT get_ValueType(E_Tb_DataType* Value) = 0;
};

class ITb_List : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("BE65B0DC-7E3F-441D-B6F2-B3D99A839FD0");
    using TBase = IUnknown;
    virtual HRESULT get_Count(int32_t* Value) = 0;
    // Hands out a reference the caller releases; TComPtr::Put takes it over without counting
    // again. Passing the raw result to TComPtr's constructor would add a second reference and leak
    // the object.
    virtual HRESULT get_Item(int32_t AIndex, ITb_Value** Result) = 0;
    // By the rule for interfaces passed in, a list that keeps the item takes its own reference,
    // and the caller still releases the one it holds.
    virtual HRESULT AddItem(ITb_Value* AItem) = 0;
};

class ITb_DC_Field : public ITb_Value {
public:
    static constexpr TGUID kIid = MakeGuid("B545B2F8-BA14-41FF-BC67-CA9D12041BB8");
    using TBase = ITb_Value;
    // Makes the data a tree: a container holds items, items hold fields, and a field can hold
    // another container. Do not let a field refer back to a container above it, since objects that
    // count references to each other in a circle are never freed.
    virtual HRESULT get_AsContainer(ITb_DataContainer** Value) = 0;
    virtual HRESULT put_AsContainer(ITb_DataContainer* AsContainer) = 0;
    virtual HRESULT get_FieldName(BSTR* Value) = 0;
};

class ITb_DC_Item : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("AF1DBDD4-4EF7-4961-B1AA-1203FC2E0A79");
    using TBase = IUnknown;
    virtual HRESULT get_ItemID(int32_t* Value) = 0;
    virtual HRESULT get_IsItemGroup(VARIANT_BOOL* Value) = 0;
    virtual HRESULT get_Count(int32_t* Result) = 0;
    virtual HRESULT get_FieldByIndex(int32_t AIndex, ITb_DC_Field** Result) = 0;
    virtual HRESULT get_FieldByName(BSTR aFieldName, ITb_DC_Field** Result) = 0;
    virtual HRESULT AddField(ITb_DC_Field* AField) = 0;
    virtual HRESULT AddGroupItem(ITb_DC_Item* AGroupItem) = 0;
    virtual HRESULT get_ItemByIndex(int32_t AIndex, ITb_DC_Item** Result) = 0;
};

class ITb_DataContainer : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("DDE3B49A-7E68-458B-B688-8FC342E3C258");
    using TBase = IUnknown;
    virtual HRESULT get_Count(int32_t* Result) = 0;
    virtual HRESULT get_ItemByIndex(int32_t AIndex, ITb_DC_Item** Result) = 0;
    // The identifier and the index are both int32_t, so the compiler does not notice when one is
    // passed for the other.
    virtual HRESULT get_ItemByID(int32_t AItemID, ITb_DC_Item** Result) = 0;
    virtual HRESULT AddItem(ITb_DC_Item* AItem) = 0;
};

class ITb_RequestCondition : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("7648BB23-C69E-49F0-8ECD-2048B5DC016F");
    using TBase = IUnknown;
    virtual HRESULT get_Count(int32_t* Value) = 0;
    // Fills a record that owns memory: free FieldName with SysFreeString and clear FieldValue with
    // VariantClear after use.
    virtual HRESULT get_Condition(int32_t AIndex, TTb_RequestCondition* Value) = 0;
    virtual HRESULT AddCondition(TTb_RequestCondition AParam) = 0;
};

class ITb_RequestParams : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("F2E64981-B6B5-421B-AA57-E7C5089B4522");
    using TBase = IUnknown;
    // Only getters: a request is filled through the list and the condition object that the other
    // two return. No class identifier for it stands below, so the side that makes a request
    // supplies its own implementation.
    virtual HRESULT get_EntityType(E_Tb_EntityType* Value) = 0;
    virtual HRESULT get_FieldsToSelect(ITb_List** Value) = 0;
    virtual HRESULT get_RequestCondition(ITb_RequestCondition** Value) = 0;
};

class ITb_Entity : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("69B35484-5231-4D5E-A37A-AD3566F911A6");
    using TBase = IUnknown;
    virtual HRESULT GetEntity(ITb_RequestParams* AParams, ITb_DataContainer** Result) = 0;
    virtual HRESULT IsGetEntitySupported(E_Tb_EntityType ADCType, VARIANT_BOOL* Result) = 0;
};

class ITb_SqlManager : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("0195D973-9D9F-4051-8D69-BC694B6A759B");
    using TBase = IUnknown;
    virtual HRESULT GetSqlList(ITb_RequestCondition* AParams, ITb_DataContainer** Result) = 0;
    // The parameters use the same condition object as the entity requests. The returned data set
    // carries a reference for the caller to release.
    virtual HRESULT Execute(BSTR ASqlName, ITb_RequestCondition* AParams, ITb_DataSet** Result) = 0;
};

class ITb_DataSet : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("4EE31068-FC62-4465-9DA0-AEC9CBB03654");
    using TBase = IUnknown;
    virtual HRESULT get_Fields(ITb_Fields** Result) = 0;
    // Takes no record but returns one, so the new record is filled through the returned item,
    // whose reference the caller releases afterwards.
    virtual HRESULT Append(ITb_DC_Item** Result) = 0;
    virtual HRESULT get_Records(int32_t AIndex, ITb_DC_Item** Result) = 0;
    virtual HRESULT get_RecordCount(int32_t* Result) = 0;
};

class ITb_Fields : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("597F0EA6-82AD-469B-AB57-D2D555E8346A");
    using TBase = IUnknown;
    virtual HRESULT get_Count(int32_t* Result) = 0;
    // The record comes back with a name string that the caller frees for each field it reads.
    virtual HRESULT get_Field(int32_t AIndex, TTb_Field* Result) = 0;
    virtual HRESULT AddField(TTb_Field AField) = 0;
};

class ITb_FtpManager : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("3D2C19C4-A995-4238-B7EB-83AC2B184FC6");
    using TBase = IUnknown;
    virtual HRESULT TestFtp(VARIANT_BOOL* Result) = 0;
};

class ITb_EmailManager : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("4F26C6EC-0CC9-4928-87C9-C6845533F87B");
    using TBase = IUnknown;
    virtual HRESULT IsSettingsCorrect(BSTR* AMessage, VARIANT_BOOL* Result) = 0;
    virtual HRESULT ShowSettings() = 0;
    // The response carries an ID and a status. As delivery can be delayed, the ID from get_ID can
    // be passed to GetEmailStatus later to ask again, so store it before releasing the response.
    virtual HRESULT SendEmail(ITb_SendEmailRequest* AParams, ITb_SendEmailResponse** Result) = 0;
    virtual HRESULT GetEmailStatus(int32_t AId, ITb_SendEmailResponse** Result) = 0;
};

class ITb_SendEmailRequest : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("1D2C590E-7E58-4CD3-B087-3DAA22C5DDFE");
    using TBase = IUnknown;
    virtual HRESULT get_SendTo(BSTR* Value) = 0;
    virtual HRESULT put_SendTo(BSTR SendTo) = 0;
    virtual HRESULT get_Subject(BSTR* Value) = 0;
    virtual HRESULT put_Subject(BSTR Subject) = 0;
    virtual HRESULT get_Body(BSTR* Value) = 0;
    virtual HRESULT put_Body(BSTR Body) = 0;
    // There is no setter: attachments are added through the list returned here, and that list
    // reference has to be released.
    virtual HRESULT get_Attachments(ITb_List** Value) = 0;
    virtual HRESULT get_IsPlainText(VARIANT_BOOL* Value) = 0;
    virtual HRESULT put_IsPlainText(VARIANT_BOOL IsPlainText) = 0;
};

class ITb_SendEmailResponse : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("A3C68B7D-A6CB-448C-B48A-E20E0038E964");
    using TBase = IUnknown;
    virtual HRESULT get_ID(int32_t* Value) = 0;
    virtual HRESULT put_ID(int32_t ID) = 0;
    virtual HRESULT get_Status(E_Tb_EmailStatus* Value) = 0;
    virtual HRESULT put_Status(E_Tb_EmailStatus Status) = 0;
    virtual HRESULT get_Message(BSTR* Value) = 0;
    virtual HRESULT put_Message(BSTR Message) = 0;
};

class ITb_WebBrowser : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("42B243BE-D04F-423E-BA0A-CC048BF8139E");
    using TBase = IUnknown;
    virtual HRESULT ShowOAuthLogin(BSTR ACaption, BSTR AURL, ITb_OAuthLoginEvents* AEvents) = 0;
    // AHtmlString is both input and output and may be replaced through the pointer. Pass a string
    // from SysAllocString or null, and free what is there when the call returns.
    virtual HRESULT RunHtmlEditor(
        BSTR* AHtmlString, ITb_List* APopUpMacroList, VARIANT_BOOL* AResult) = 0;
};

class ITb_OAuthLoginEvents : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("2828A903-2EC6-4180-8E0B-8FF3CB7E927B");
    using TBase = IUnknown;
    // The program calls this on the add-on's object. The answer goes through the flag, so write it
    // on each path that returns S_OK.
    virtual HRESULT OnAfterRedirect(BSTR AURL, VARIANT_BOOL* ADoCloseWebView) = 0;
};

// ---- Classes an add-on creates through the host (ITbPluginHost::CreateInstance) ----

inline constexpr TGUID CLSID_TillbaySupportUtils = MakeGuid("93F79736-1141-4CC2-A179-F192A92083C0");
// Class identifiers are distinct from the kIid values: CreateInstance takes one of each, for
// example this one with ITillbaySupportUtils2::kIid. Both have the type TGUID, so swapped
// arguments compile and fail only at run time.
inline constexpr TGUID CLSID_TillbaySupportUtils2 =
    MakeGuid("BA9FFECB-CEEB-48BD-9402-80241E83BC82");
inline constexpr TGUID CLSID_TillbaySupportUtils3 =
    MakeGuid("0D8023C5-343E-41B9-BE86-EA60F27EEC8C");
inline constexpr TGUID CLSID_TillbaySupportUtils4 =
    MakeGuid("E7086BDD-54C5-47D0-A973-E184060E5035");
inline constexpr TGUID CLSID_TillbaySupportUtils5 =
    MakeGuid("7FDD61EC-C3AB-4AA0-9F49-3A8D4F5CCFEC");
inline constexpr TGUID CLSID_TillbaySupportUtils6 =
    MakeGuid("930741C0-5DEF-478A-BA51-E20C23758122");
inline constexpr TGUID CLSID_TillbaySupportUtils7 =
    MakeGuid("164ACFF5-97C8-4161-868C-500C99D3819D");
inline constexpr TGUID CLSID_TillbaySupportUtils8 =
    MakeGuid("F097D379-E21C-4057-8320-A2424734BC14");
inline constexpr TGUID CLSID_TillbayExportData = MakeGuid("3DE93866-E8F5-46CD-AA3D-C08AC51B9E6E");
inline constexpr TGUID CLSID_TillbayExportData2 = MakeGuid("51AB1167-A277-4406-88E5-1A671D4E3E47");
inline constexpr TGUID CLSID_TillbayDataUpdate = MakeGuid("A3BA9DBA-88B2-4421-90A2-5C069CB2D5B4");
inline constexpr TGUID CLSID_TillbayDataUpdate2 = MakeGuid("CD67E685-7A31-4F33-B346-8241ECBACB1F");
inline constexpr TGUID CLSID_TillbayInsertUpdateProduct =
    MakeGuid("BD13A8C0-D5DF-4D20-8EF7-51556D61E68F");
inline constexpr TGUID CLSID_TillbayDeleteData = MakeGuid("AC9352B4-F249-499C-AC53-1FF1CF97D011");
inline constexpr TGUID CLSID_TillbayCustomID = MakeGuid("5A8E4F99-52A0-49F7-8BD7-C5551F8C6298");
inline constexpr TGUID CLSID_TillbayLanguageList = MakeGuid("24595C5B-B550-478D-A0A4-C04329582CEB");
inline constexpr TGUID CLSID_TillbayCategoryTreeList =
    MakeGuid("7D32B76E-21B2-43FB-A42D-C944BDE04CD0");
inline constexpr TGUID CLSID_TillbayGetDataContainer =
    MakeGuid("85EDD8BB-BA54-44E6-B0C6-1220E7BDB0CF");
inline constexpr TGUID CLSID_TillbayGetDataContainer2 =
    MakeGuid("B5640F36-45FC-4BEB-9A59-A29A914A514A");
inline constexpr TGUID CLSID_TillbaySchedulerSupport =
    MakeGuid("24CA2370-CBE5-4EE2-963A-7241C948A932");
inline constexpr TGUID CLSID_TillbayPluginsEbay = MakeGuid("6C619774-52C3-450C-ACF8-7E2F90ACF894");
inline constexpr TGUID CLSID_TillbayPluginsDoba = MakeGuid("352DA2E5-1455-4A16-A125-76E2C19AA6C1");
inline constexpr TGUID CLSID_TillbayPluginsDoba2 = MakeGuid("8813E051-C06F-4D34-BA95-B9F291F6FFF1");
inline constexpr TGUID CLSID_TillbayShippingLabel =
    MakeGuid("76440938-75B0-427C-A04A-2A16F627609C");
inline constexpr TGUID CLSID_TillbayPluginsICEcatBridge =
    MakeGuid("9F3FE6A2-E885-46A9-8698-CFF4C1FB56F4");
inline constexpr TGUID CLSID_TillbayPluginsICEcatBridge2 =
    MakeGuid("EDD8D239-B1B6-42C5-9CCD-17CBF040C909");
// Of the ITb_ interfaces just five have a class here. Others are reached through results, as
// ITb_DataSet is through ITb_SqlManager::Execute, or are implemented by the side that passes them
// in.
inline constexpr TGUID CLSID_Tb_Entity = MakeGuid("28CBEEB5-2357-4CB7-81A9-2C5D4F9A264E");
inline constexpr TGUID CLSID_Tb_SqlManager = MakeGuid("8CC4B254-B8EC-4D49-8ED8-C90F6256F700");
inline constexpr TGUID CLSID_Tb_FtpManager = MakeGuid("110CDFCF-70D3-48A9-A94F-9D8CAF502FF7");
inline constexpr TGUID CLSID_Tb_EmailManager = MakeGuid("CEFDE339-CA6B-4A96-8C19-AC2ABB931B7B");
inline constexpr TGUID CLSID_Tb_WebBrowser = MakeGuid("01D822B9-585D-4DA0-959B-E78E5850F278");

// ---- The host object and the library's exports ---------------------------------------------

// What the program hands an add-on at initialisation: the host services are
// created by class identifier (CLSID_... above). A class the host does not
// serve answers REGDB_E_CLASSNOTREG.
class ITbPluginHost : public IUnknown {
public:
    static constexpr TGUID kIid = MakeGuid("8DF44192-F38E-4337-BDE1-317B43818D34");
    using TBase = IUnknown;
    // The pointer stored in Value must be of the interface AIid names, since the caller casts it
    // without a check. On success it carries a reference for the caller; start from a null pointer
    // so that a failed call leaves nothing to release.
    virtual HRESULT CreateInstance(const TGUID& AClsid, const TGUID& AIid, void** Value) = 0;
};

// The version of this contract. The program reads the library's
// TbPluginContractVersion before it calls anything else and refuses a
// library that reports another one.
inline constexpr int32_t kTbPluginContractVersion = 1;

// The exports, by name. Their C types:
//   int32_t TbPluginContractVersion();                       required
//   HRESULT InitializePluginWS(IPlugin** APlugin, ITbPluginHost* AHost);
//   HRESULT InitializePluginWR(IPlugin** APlugin);           when WS is absent
//   const char* GetPluginIcon();   Base64 of an .ico file    optional
//   void FinalizePlugin();         once, before unloading    optional
// The host object of InitializePluginWS lives while the library is loaded;
// an add-on that keeps it takes a reference. Instead of GetPluginIcon a PNG
// of the library's base name may lie beside it ("libshop.png" for
// "libshop.so").
inline constexpr const char* kExportContractVersion = "TbPluginContractVersion";
// An export is found by comparing these strings with the library's symbols. C linkage, which
// TB_ADDON_EXPORT supplies, keeps a symbol equal to its source name; a C++ name would be mangled
// and not match.
inline constexpr const char* kExportInitializePluginWS = "InitializePluginWS";
// This form receives no host object, so an add-on that starts through it gets no CreateInstance to
// call.
inline constexpr const char* kExportInitializePluginWR = "InitializePluginWR";
// The result is plain character text and not a BSTR, so it must not go to SysFreeString, and the
// signature passes no ownership to the caller.
inline constexpr const char* kExportGetPluginIcon = "GetPluginIcon";
// Returns nothing, so it cannot report a failure. References to the library's objects have to be
// released before the library is unloaded, because Release itself runs code inside it.
inline constexpr const char* kExportFinalizePlugin = "FinalizePlugin";

extern "C" {
using TTbPluginContractVersionProc = int32_t (*)();
using TInitializePluginWSProc = HRESULT (*)(IPlugin** APlugin, ITbPluginHost* AHost);
using TInitializePluginWRProc = HRESULT (*)(IPlugin** APlugin);
using TGetPluginIconProc = const char* (*)();
using TFinalizePluginProc = void (*)();
}

}  // namespace tb::addon

// Marks an export of an add-on library: TB_ADDON_EXPORT int32_t TbPluginContractVersion() ...
#define TB_ADDON_EXPORT extern "C" __attribute__((visibility("default")))

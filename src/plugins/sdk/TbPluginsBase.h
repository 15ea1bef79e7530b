#pragma once
// Ready-made add-on side of the contract (TillbaysPluginsBridge.h): a
// reference-counted object base that answers QueryInterface and turns an
// exception into a failed status with its message, a smart pointer, an add-on
// object with a list of commands (optionally with scheduler tasks), and the
// command and task classes an add-on derives from. Header only; the program's
// own built-in add-ons use it as a library add-on does.
//
// The objects are called on the thread that calls the add-on (the program's
// main thread); the reference count is not atomic.

#include "TillbaysPluginsBridge.h"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tb::addon {

// The error an add-on method throws to fail its call with a message (any
// std::exception does; this one carries UTF-8 text).
class EAddonCallFailed : public std::exception {
public:
    explicit EAddonCallFailed(std::string AMessage) : message_(std::move(AMessage)) { }
    explicit EAddonCallFailed(std::u16string_view AMessage) : message_(Utf16ToUtf8(AMessage)) { }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// An interface reference that releases what it holds.
template <class T> class TComPtr {
public:
    TComPtr() = default;
    TComPtr(T* AObject) : object_(AObject)  // takes a reference of its own
    {
        if (object_)
            object_->AddRef();
    }
    TComPtr(const TComPtr& AOther) : TComPtr(AOther.object_) { }
    TComPtr(TComPtr&& AOther) noexcept : object_(std::exchange(AOther.object_, nullptr)) { }
    ~TComPtr() { Reset(); }
    TComPtr& operator=(TComPtr AOther) noexcept
    {
        std::swap(object_, AOther.object_);
        return *this;
    }
    // Takes over a reference the caller owns (an out parameter's).
    static TComPtr Attach(T* AObject)
    {
        TComPtr result;
        result.object_ = AObject;
        return result;
    }
    void Reset()
    {
        if (object_)
            std::exchange(object_, nullptr)->Release();
    }
    // For an out parameter: releases what it held first.
    T** Put()
    {
        Reset();
        return &object_;
    }
    // The reference handed to a caller's out parameter.
    T* Detach() { return std::exchange(object_, nullptr); }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // The object's interface I; empty when it has none.
    template <class I> TComPtr<I> As() const
    {
        TComPtr<I> result;
        if (object_)
            object_->QueryInterface(I::kIid, reinterpret_cast<void**>(result.Put()));
        return result;
    }

private:
    T* object_ = nullptr;
};

// A BSTR that frees itself.
class TBstr {
public:
    TBstr() = default;
    explicit TBstr(std::u16string_view AText) : text_(SysAllocString(AText)) { }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    ~TBstr() { SysFreeString(text_); }
    BSTR* Put()
    {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    BSTR Get() const { return text_; }
    std::u16string Str() const { return std::u16string(BstrView(text_)); }

private:
    BSTR text_ = nullptr;
};

namespace detail {
// Whether AIid names I or one of the interfaces it derives from.
template <class I> bool InChain(const TGUID& AIid)
{
    if (AIid == I::kIid)
        return true;
    if constexpr (std::is_same_v<I, IUnknown>)
        return false;
    else
        return InChain<typename I::TBase>(AIid);
}
template <class I, class... Rest> struct TFirst {
    using Type = I;
};
}  // namespace detail

// A reference-counted object of the interfaces Is (and ITbErrorInfo): it goes
// with its last reference. The methods it implements run their body through
// Guard, which gives S_OK, or E_FAIL with the exception's message kept for
// GetErrorDescription.
template <class... Is> class TTbInterfacedObject : public Is..., public ITbErrorInfo {
public:
    TTbInterfacedObject() = default;
    TTbInterfacedObject(const TTbInterfacedObject&) = delete;
    TTbInterfacedObject& operator=(const TTbInterfacedObject&) = delete;
    virtual ~TTbInterfacedObject() = default;

    HRESULT QueryInterface(const TGUID& AIid, void** AObject) override
    {
        if (!AObject)
            return E_POINTER;
        *AObject = nullptr;
        using TPrimary = typename detail::TFirst<Is...>::Type;
        if (AIid == IUnknown::kIid)
            *AObject = static_cast<IUnknown*>(static_cast<TPrimary*>(this));
        else if (AIid == ITbErrorInfo::kIid)
            *AObject = static_cast<ITbErrorInfo*>(this);
        else
            (void)((detail::InChain<Is>(AIid) ? (*AObject = static_cast<Is*>(this), true) : false)
                || ...);
        if (!*AObject)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override
    {
        const uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetErrorDescription(BSTR* Value) override
    {
        if (!Value)
            return E_POINTER;
        *Value = SysAllocString(lastError_);
        return S_OK;
    }

protected:
    template <class F> HRESULT Guard(F&& ABody) noexcept
    {
        try {
            ABody();
            return S_OK;
        } catch (const std::exception& E) {
            lastError_ = Utf8ToUtf16(E.what());
        } catch (...) {
            lastError_ = u"Unknown error";
        }
        return E_FAIL;
    }
    // Stores a text result.
    static void Out(BSTR* AValue, std::u16string_view AText)
    {
        if (!AValue)
            throw EAddonCallFailed(std::string("Invalid pointer"));
        *AValue = SysAllocString(AText);
    }
    static void Out(VARIANT_BOOL* AValue, bool AFlag)
    {
        if (!AValue)
            throw EAddonCallFailed(std::string("Invalid pointer"));
        *AValue = AFlag ? VARIANT_TRUE : VARIANT_FALSE;
    }
    static void Out(int32_t* AValue, int32_t ANumber)
    {
        if (!AValue)
            throw EAddonCallFailed(std::string("Invalid pointer"));
        *AValue = ANumber;
    }
    // The abstract operations a derived class did not supply fail their call.
    [[noreturn]] static void Abstract() { throw EAddonCallFailed(std::string("Abstract Error")); }

private:
    uint32_t references_ = 0;
    std::u16string lastError_;
};

// ---- Commands and tasks ------------------------------------------------------------------

// One command of an add-on; FCommandIndex is its position in the add-on's
// list, so that one class can serve several entries.
class TTbPluginCommand : public TTbInterfacedObject<IPluginCommand> {
public:
    explicit TTbPluginCommand(int32_t ACommandIndex) : FCommandIndex(ACommandIndex) { }

    virtual std::u16string Get_CommandCaption() { Abstract(); }
    virtual std::u16string Get_CommandID() { Abstract(); }
    virtual void DoCommandExecute() { Abstract(); }

    HRESULT get_CommandCaption(BSTR* Value) final
    {
        return Guard([&] { Out(Value, Get_CommandCaption()); });
    }
    HRESULT get_CommandID(BSTR* Value) final
    {
        return Guard([&] { Out(Value, Get_CommandID()); });
    }
    HRESULT CommandExecute() final
    {
        return Guard([&] { DoCommandExecute(); });
    }

protected:
    int32_t FCommandIndex;
};

// One scheduler task of an add-on; FTaskIndex is its position in the list.
class TTbPluginSchedulerTask : public TTbInterfacedObject<IPluginSchedulerTask> {
public:
    explicit TTbPluginSchedulerTask(int32_t ATaskIndex) : FTaskIndex(ATaskIndex) { }

    virtual std::u16string Get_TaskName() { Abstract(); }
    // The task's configurations, one per line.
    virtual std::u16string Get_TaskConfigList() { Abstract(); }
    virtual std::u16string Get_TaskID() { Abstract(); }
    // Runs the configuration; true when the task succeeded.
    virtual bool DoExecuteTask(
        const std::u16string& /*ATaskConfigID*/, std::u16string& /*ATaskResultLog*/)
    {
        Abstract();
    }
    // Creates (empty identifier) or edits a configuration; true when one was saved.
    virtual bool DoCreateOrModifyConfiguration(std::u16string& /*ATaskConfigID*/) { Abstract(); }

    HRESULT get_TaskName(BSTR* Value) final
    {
        return Guard([&] { Out(Value, Get_TaskName()); });
    }
    HRESULT get_TaskConfigList(BSTR* Value) final
    {
        return Guard([&] { Out(Value, Get_TaskConfigList()); });
    }
    HRESULT get_TaskID(BSTR* Value) final
    {
        return Guard([&] { Out(Value, Get_TaskID()); });
    }
    HRESULT ExecuteTask(BSTR ATaskConfigID, BSTR* ATaskResultLog, VARIANT_BOOL* Result) final
    {
        return Guard([&] {
            std::u16string log;
            const bool done = DoExecuteTask(std::u16string(BstrView(ATaskConfigID)), log);
            Out(ATaskResultLog, log);
            Out(Result, done);
        });
    }
    HRESULT CreateOrModifyConfiguration(BSTR* ATaskConfigID, VARIANT_BOOL* Result) final
    {
        return Guard([&] {
            if (!ATaskConfigID)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            std::u16string id(BstrView(*ATaskConfigID));
            const bool done = DoCreateOrModifyConfiguration(id);
            SysFreeString(*ATaskConfigID);
            *ATaskConfigID = SysAllocString(id);
            Out(Result, done);
        });
    }

protected:
    int32_t FTaskIndex;
};

// A list of interface references; Add<T>() makes a T with its position.
template <class I> class TTbInterfaceList {
public:
    int32_t Count() const { return int32_t(items_.size()); }
    // The entry; empty for an index out of range.
    TComPtr<I> Get(int32_t AIndex) const
    {
        return AIndex >= 0 && AIndex < Count() ? items_[size_t(AIndex)] : TComPtr<I>();
    }
    // Throws EAddonCallFailed for an index out of range.
    void Put(int32_t AIndex, TComPtr<I> AItem)
    {
        CheckIndex(AIndex);
        items_[size_t(AIndex)] = std::move(AItem);
    }
    void CheckIndex(int32_t AIndex) const
    {
        if (AIndex < 0 || AIndex >= Count())
            throw EAddonCallFailed("List index out of bounds (" + std::to_string(AIndex) + ")");
    }

protected:
    template <class T> int32_t Add()
    {
        const int32_t index = Count();
        items_.push_back(TComPtr<I>(new T(index)));
        return index;
    }

private:
    std::vector<TComPtr<I>> items_;
};

class TTbPluginCommands : public TTbInterfaceList<IPluginCommand> {
public:
    template <class T> int32_t AddCommand() { return Add<T>(); }
};

class TTbPluginSchedulerTasks : public TTbInterfaceList<IPluginSchedulerTask> {
public:
    template <class T> int32_t AddTask() { return Add<T>(); }
};

// ---- The add-on object -------------------------------------------------------------------

// An add-on object of the interfaces Is (IPlugin or one derived from it
// first). A derived add-on names itself and fills FCommands in its
// constructor (AddCommand once per command class).
template <class... Is> class TTbPluginCoreOf : public TTbInterfacedObject<Is...> {
    using TBase = TTbInterfacedObject<Is...>;

public:
    virtual std::u16string Get_PluginName()
    {
        throw EAddonCallFailed(std::string("Abstract Error"));
    }
    virtual std::u16string Get_PluginDescription()
    {
        throw EAddonCallFailed(std::string("Abstract Error"));
    }
    virtual std::u16string Get_PluginVersion()
    {
        throw EAddonCallFailed(std::string("Abstract Error"));
    }
    virtual std::u16string Get_PluginID() { throw EAddonCallFailed(std::string("Abstract Error")); }
    // Hooks for a derived add-on; empty here.
    virtual void Initialize() { }
    virtual void Finalize() { }

    HRESULT get_PluginName(BSTR* Value) final
    {
        return this->Guard([&] { TBase::Out(Value, Get_PluginName()); });
    }
    HRESULT get_PluginDescription(BSTR* Value) final
    {
        return this->Guard([&] { TBase::Out(Value, Get_PluginDescription()); });
    }
    HRESULT get_PluginVersion(BSTR* Value) final
    {
        return this->Guard([&] { TBase::Out(Value, Get_PluginVersion()); });
    }
    HRESULT get_PluginID(BSTR* Value) final
    {
        return this->Guard([&] { TBase::Out(Value, Get_PluginID()); });
    }
    // An index out of range (or a failure fetching) gives an empty reference.
    HRESULT get_PluginCommand(int32_t iIndex, IPluginCommand** Value) final
    {
        if (!Value)
            return E_POINTER;
        *Value = nullptr;
        try {
            *Value = FCommands.Get(iIndex).Detach();
        } catch (...) {
            *Value = nullptr;
        }
        return S_OK;
    }
    HRESULT get_CommandsCount(int32_t* Value) final
    {
        return this->Guard([&] { TBase::Out(Value, FCommands.Count()); });
    }

protected:
    TTbPluginCommands FCommands;
};

using TTbPluginCore = TTbPluginCoreOf<IPlugin>;

// An add-on object with scheduler tasks; a derived add-on fills
// FSchedulerTasks in its constructor (AddTask once per task class).
template <class... Is>
class TTbPluginWithSchedulerOf : public TTbPluginCoreOf<IPluginWithSchedulerSupport, Is...> {
    using TBase = TTbPluginCoreOf<IPluginWithSchedulerSupport, Is...>;

public:
    HRESULT get_PluginSchedulerTaskCount(int32_t* Value) final
    {
        return this->Guard([&] { TBase::Out(Value, FSchedulerTasks.Count()); });
    }
    // An index out of range fails the call with the list's error.
    HRESULT get_PluginSchedulerTask(int32_t aTaskIndex, IPluginSchedulerTask** Result) final
    {
        return this->Guard([&] {
            if (!Result)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *Result = nullptr;
            FSchedulerTasks.CheckIndex(aTaskIndex);
            *Result = FSchedulerTasks.Get(aTaskIndex).Detach();
        });
    }

protected:
    TTbPluginSchedulerTasks FSchedulerTasks;
};

using TTbPluginWithScheduler = TTbPluginWithSchedulerOf<>;

}  // namespace tb::addon

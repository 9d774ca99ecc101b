#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

// Intrusive reference count. Counts are not atomic: only the main thread touches
// objects; other threads hand plain data to it.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++m_refCount; }
    void release() {
        if (--m_refCount == 0) delete this;
    }
    int referenceCount() const { return m_refCount; }

    // Number of Ref objects alive in the process (leak checks and memory benchmarks).
    static std::int64_t liveObjectCount() { return s_liveObjects.load(); }

protected:
    Ref() { ++s_liveObjects; }
    virtual ~Ref();

private:
    int m_refCount = 0;
    struct WeakControl* m_weak = nullptr;
    static std::atomic<std::int64_t> s_liveObjects;
    template <typename T> friend class WeakPtr;
    struct WeakControl* weakControl();
};

// Shared block that outlives its Ref so weak handles can see it died.
struct WeakControl {
    Ref* object = nullptr;
    int weakCount = 0;
    // Drops one weak reference; frees the block when nothing refers to it any more.
    static void releaseWeak(WeakControl* control);
};

// Owning handle.
template <typename T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.m_ptr) {}
    RefPtr(RefPtr&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    template <typename U> RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& o) {
        RefPtr(o).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        RefPtr(std::move(o)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* p) {
        RefPtr(p).swap(*this);
        return *this;
    }

    void reset() {
        if (m_ptr) std::exchange(m_ptr, nullptr)->release();
    }
    void swap(RefPtr& o) noexcept { std::swap(m_ptr, o.m_ptr); }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const RefPtr& o) const { return m_ptr == o.m_ptr; }
    bool operator==(const T* p) const { return m_ptr == p; }

private:
    T* m_ptr = nullptr;
};

template <typename T, typename... Args> RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

// Non-owning handle that reads as null once its target is destroyed.
template <typename T> class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) {}
    WeakPtr(T* p) { assign(p); }
    WeakPtr(const WeakPtr& o) { assignControl(o.m_control); }
    WeakPtr& operator=(const WeakPtr& o) {
        if (this != &o) {
            drop();
            assignControl(o.m_control);
        }
        return *this;
    }
    WeakPtr& operator=(T* p) {
        drop();
        assign(p);
        return *this;
    }
    ~WeakPtr() { drop(); }

    T* get() const { return m_control && m_control->object ? static_cast<T*>(m_control->object) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    RefPtr<T> lock() const { return RefPtr<T>(get()); }

private:
    void assign(T* p) {
        if (p) assignControl(static_cast<Ref*>(p)->weakControl());
    }
    void assignControl(WeakControl* c) {
        m_control = c;
        if (m_control) ++m_control->weakCount;
    }
    void drop() {
        if (m_control) WeakControl::releaseWeak(std::exchange(m_control, nullptr));
    }
    WeakControl* m_control = nullptr;
};

} // namespace engine

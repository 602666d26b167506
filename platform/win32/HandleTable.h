// A table of platform objects named by opaque handles, shared by the memory, GDI and window
// services. Handles are never reused and never dereferenced: a handle is a key, so a null,
// freed or made-up handle simply is not found, and every lookup of one reports
// ERROR_INVALID_HANDLE instead of touching memory.
#pragma once

#include "platform/win32/LastError.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

template <class T>
class CHandleTable {
public:
    // nTag spreads the handles of different tables apart so that a handle of one kind is never
    // a valid handle of another.
    explicit CHandleTable(std::uintptr_t nTag) : m_nTag(nTag) {}
    CHandleTable(const CHandleTable&) = delete;
    CHandleTable& operator=(const CHandleTable&) = delete;

    // Stores the object and returns its new handle; null with ERROR_NOT_ENOUGH_MEMORY (the
    // object destroyed) when the table cannot grow.
    void* Add(T&& object) noexcept
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const std::uintptr_t key = (++m_nLastId << 16) | m_nTag;
        try {
            m_objects.emplace(key, std::move(object));
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return reinterpret_cast<void*>(key);
    }

    // Runs fn on the object of the handle and returns its result; on an unknown handle sets
    // ERROR_INVALID_HANDLE and returns fallback. fn runs with the table locked and must not
    // call back into the same table.
    template <class R, class Fn>
    R With(const void* handle, R fallback, Fn&& fn)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return fallback;
        }
        return fn(it->second);
    }

    // Returns a pointer to the object of the handle, or null with ERROR_INVALID_HANDLE. The
    // pointer stays valid until the handle is removed; for single-threaded callers only.
    T* Find(const void* handle)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return &it->second;
    }

    // Takes the object of the handle out of the table into removed; false with
    // ERROR_INVALID_HANDLE when the handle is unknown (removed is then untouched).
    bool Remove(const void* handle, T& removed)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        removed = std::move(it->second);
        m_objects.erase(it);
        return true;
    }

    // Destroys the object of the handle (outside the table's lock); false with
    // ERROR_INVALID_HANDLE when it is unknown.
    bool Remove(const void* handle)
    {
        T removed;
        return Remove(handle, removed);
    }

    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_objects.size();
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, T> m_objects;
    std::uintptr_t m_nLastId = 0;
    const std::uintptr_t m_nTag;
};

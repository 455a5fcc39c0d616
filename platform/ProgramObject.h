#pragma once
// Program-wide single objects. main() constructs them in a fixed order and installs each with a
// ProgramObject<T>::Scope; they are destroyed in reverse order when main() returns. Code reaches
// them through ProgramObject<T>::Get(). Where nothing is installed (unit tests), Get() makes a
// default instance on first use.
#include <memory>

namespace platform {

template <class T> class ProgramObject {
public:
    static T &Get() {
        if (installed())
            return *installed();
        auto &f = fallback();
        if (!f)
            f = std::make_unique<T>();
        return *f;
    }
    static bool IsInstalled() { return installed() != nullptr; }

    // Installs an object for the lifetime of the scope.
    class Scope {
    public:
        explicit Scope(T &object) : m_previous(installed()) { installed() = &object; }
        ~Scope() { installed() = m_previous; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        T *m_previous;
    };

private:
    static T *&installed() {
        static T *p = nullptr;
        return p;
    }
    static std::unique_ptr<T> &fallback() {
        static std::unique_ptr<T> f;
        return f;
    }
};

} // namespace platform

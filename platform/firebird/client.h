#pragma once

// Internal helpers over the client library's interfaces; not part of the layer's interface.

#include "platform/firebird/error.h"

#include <QString>
#include <firebird/Interface.h>
#include <memory>
#include <utility>

namespace fb::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();

// Interfaces are reference counted; release() drops ours.
struct Releaser
{
    template<class T>
    void operator()(T *p) const
    {
        if (p)
            p->release();
    }
};
template<class T>
using Ref = std::unique_ptr<T, Releaser>;

// Builders and status objects are disposed, not released.
struct Disposer
{
    template<class T>
    void operator()(T *p) const
    {
        if (p)
            p->dispose();
    }
};
template<class T>
using Owned = std::unique_ptr<T, Disposer>;

// A status object that throws Firebird::FbException; disposed on scope exit.
class Status
{
public:
    Status()
        : status_(master()->getStatus())
        , wrapper_(status_)
    {}
    ~Status() { status_->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::ThrowStatusWrapper *operator&() { return &wrapper_; }

private:
    Firebird::IStatus *status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Builds an fb::Error from the library's exception, prefixed by what was attempted.
Error translate(const Firebird::FbException &e, const QString &context);

// Runs f; turns the library's exceptions into fb::Error carrying the context.
template<class F>
auto guarded(const QString &context, F &&f) -> decltype(f())
{
    try {
        return std::forward<F>(f)();
    } catch (const Firebird::FbException &e) {
        throw translate(e, context);
    }
}

} // namespace fb::detail

#pragma once
// Owns one reference to a GObject.

#include <glib-object.h>

#include <memory>

namespace msg {

struct GObjectUnref {
    void operator()(void* object) const
    {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace msg

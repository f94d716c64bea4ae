#include "shared/variant.h"

#include "shared/scalar_text.h"

Variant Variant::null()
{
    return Variant(NullTag{});
}

QString Variant::toText() const
{
    switch (type()) {
    case Type::Integer:
        return QString::number(*integer());
    case Type::Float:
        return formatFloat(*held<double>());
    case Type::Boolean:
        return *boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::DateTime:
        return formatDateTime(*dateTime());
    case Type::Text:
        return *text();
    case Type::Empty:
    case Type::Null:
    case Type::Bytes:
        break;
    }
    return {};
}

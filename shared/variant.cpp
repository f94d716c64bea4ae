#include "shared/variant.h"

#include "shared/scalar_text.h"

Variant Variant::null()
{
    return Variant(NullTag{});
}

QString Variant::toText() const
{
    // Held values are read in place rather than through the getters, which copy them.
    switch (type()) {
    case Type::Integer:
        return QString::number(*integer());
    case Type::Float:
        return formatFloat(*held<double>());
    case Type::Boolean:
        return *boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::DateTime:
        return formatDateTime(*std::get_if<QDateTime>(&m_value));
    case Type::Text:
        return *std::get_if<QString>(&m_value);
    case Type::Empty:
    case Type::Null:
    case Type::Bytes:
        break;
    }
    return {};
}

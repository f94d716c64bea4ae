#include "shared/variant.h"

#include "shared/scalar_text.h"

Variant Variant::null()
{
    return Variant(NullTag{});
}

template<typename T>
std::optional<T> Variant::held() const
{
    if (const T *value = std::get_if<T>(&m_value)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<qint64> Variant::integer() const
{
    return held<qint64>();
}

std::optional<double> Variant::number() const
{
    if (const auto value = integer()) {
        return static_cast<double>(*value);
    }
    return held<double>();
}

std::optional<bool> Variant::boolean() const
{
    return held<bool>();
}

std::optional<QDateTime> Variant::dateTime() const
{
    return held<QDateTime>();
}

std::optional<QString> Variant::text() const
{
    return held<QString>();
}

std::optional<QByteArray> Variant::bytes() const
{
    return held<QByteArray>();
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

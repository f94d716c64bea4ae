#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <concepts>
#include <optional>
#include <variant>

// Exactly bool: pointers and other types must not turn into booleans on the way in.
template<typename T>
concept VariantBoolean = std::same_as<T, bool>;
// Integers of any width; a char is a one-letter text instead.
template<typename T>
concept VariantInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

// The live fields of the device records: a tagged value that holds nothing (empty), null, or one
// value of a small fixed set of types. A default-constructed value is empty, so a zero-filled
// record has every variant empty.
class Variant
{
public:
    enum class Type
    {
        Empty,
        Null,
        Integer,
        Float,
        Boolean,
        DateTime,
        Text,
        Bytes
    };

    Variant() = default;
    template<VariantBoolean T>
    Variant(T value)
        : m_value(value)
    {}
    template<VariantInteger T>
    Variant(T value)
        : m_value(static_cast<qint64>(value))
    {}
    template<std::floating_point T>
    Variant(T value)
        : m_value(static_cast<double>(value))
    {}
    Variant(const QDateTime &value)
        : m_value(value)
    {}
    Variant(const QString &value)
        : m_value(value)
    {}
    Variant(const char *utf8)
        : m_value(QString::fromUtf8(utf8))
    {}
    Variant(QChar value)
        : m_value(QString(value))
    {}
    Variant(char latin1)
        : m_value(QString(QChar::fromLatin1(latin1)))
    {}
    Variant(const QByteArray &value)
        : m_value(value)
    {}

    static Variant null();

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }

    // Typed getters: a value only when the variant holds that type; number() reads integers too.
    std::optional<qint64> integer() const { return held<qint64>(); }
    std::optional<double> number() const
    {
        if (const qint64 *value = std::get_if<qint64>(&m_value))
            return static_cast<double>(*value);
        return held<double>();
    }
    std::optional<bool> boolean() const { return held<bool>(); }
    std::optional<QDateTime> dateTime() const { return held<QDateTime>(); }
    std::optional<QString> text() const { return held<QString>(); }
    std::optional<QByteArray> bytes() const { return held<QByteArray>(); }

    // True when the variant holds a text equal to this one; the held text is not copied.
    bool holdsText(QStringView text) const
    {
        const QString *value = std::get_if<QString>(&m_value);
        return value && QStringView(*value) == text;
    }
    // The held date-time, or null; valid until the variant changes.
    const QDateTime *heldDateTime() const { return std::get_if<QDateTime>(&m_value); }

    // The form in which the programs exchange the value: empty and null give "", numbers use "."
    // and floats their shortest text of at most 15 significant digits, dates
    // "dd.mm.yyyy hh:mm:ss", booleans "True" or "False". Bytes (the device picture) never travel
    // as text and give "".
    QString toText() const;

    // Equal when both hold the same type and the same value: the integer 1 differs from the
    // float 1.0, and empty differs from null.
    bool operator==(const Variant &other) const = default;

private:
    struct EmptyTag
    {
        bool operator==(const EmptyTag &) const = default;
    };
    struct NullTag
    {
        bool operator==(const NullTag &) const = default;
    };
    // The order of the alternatives is the order of Type.
    using Storage =
        std::variant<EmptyTag, NullTag, qint64, double, bool, QDateTime, QString, QByteArray>;

    explicit Variant(NullTag tag)
        : m_value(tag)
    {}

    template<typename T>
    std::optional<T> held() const
    {
        if (const T *value = std::get_if<T>(&m_value))
            return *value;
        return std::nullopt;
    }

    Storage m_value;
};

/*
 * Translates between Firebird message buffers and QVariants. The constructor records each field's
 * type and offsets and allocates one zeroed message; value() and setValue() then work at those
 * offsets. For parameters, parameterLayout() first chooses a wire type from each value's own type,
 * and setValue() writes just those types, so the buffer must be built from that layout and filled
 * with the same values. A blob field holds only an id; its content travels through separate calls
 * on the attachment and transaction of the BlobContext.
 */
#include "platform/firebird/message_buffer.h"

#include "platform/firebird/fine_time_stamp.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <ibase.h>

namespace fb::detail {

using namespace Firebird;

namespace {

constexpr unsigned charsetOctets = 1;
constexpr unsigned charsetUtf8 = 4;
constexpr unsigned blobSegment = 32768;

bool isNullValue(const QVariant &v)
{
    // An invalid QVariant and one holding nullptr are SQL NULL. An empty QString is neither and is
    // bound as empty text.
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

template<class T>
T load(const unsigned char *p)
{
    T v;
    // memcpy works at any alignment and breaks no aliasing rule, which reading through a cast
    // pointer could.
    std::memcpy(&v, p, sizeof v);
    return v;
}

template<class T>
void store(unsigned char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

double scaled(qint64 raw, int scale)
{
    // The scale is a power of ten, negative for decimals: raw 12345 with scale -2 gives 123.45.
    return scale == 0 ? double(raw) : double(raw) * std::pow(10.0, scale);
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, m = 0, s = 0, fractions = 0;
    util()->decodeTime(time, &h, &m, &s, &fractions);
    // Fractions count 1/10000 s, so 1234 becomes 123 ms and the 4 is dropped.
    return QTime(int(h), int(m), int(s), int(fractions / 10));
}

// The 1/10000 s digit decodeTime leaves out.
int tenthMillis(ISC_TIME time)
{
    // ISC_TIME counts 1/10000 s since midnight, so its last decimal digit is the part below the
    // millisecond.
    return int(time % 10);
}

ISC_DATE encodeDate(QDate date)
{
    return util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME encodeTime(QTime time, int tenthMillis = 0)
{
    // Reverses the split made on reading: 123 ms and digit 4 give 123 * 10 + 4 = 1234 fractions.
    return util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()),
                              unsigned(time.second()),
                              unsigned(time.msec()) * 10 + unsigned(tenthMillis));
}

QByteArray readBlob(const BlobContext &ctx, ISC_QUAD id)
{
    Status status;
    Ref<IBlob> blob(ctx.attachment->openBlob(&status, ctx.transaction, &id, 0, nullptr));
    QByteArray data;
    char chunk[blobSegment];
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&status, sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means that the chunk took only part of a segment; those bytes count too
        // and reading goes on. Any other result, such as the end of the blob, leaves the loop
        // before the append.
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        data.append(chunk, got);
    }
    blob->close(&status);
    blob.release(); // close released the interface
    return data;
}

ISC_QUAD writeBlob(const BlobContext &ctx, const QByteArray &data)
{
    Status status;
    ISC_QUAD id{};
    Ref<IBlob> blob(ctx.attachment->createBlob(&status, ctx.transaction, &id, 0, nullptr));
    // 70000 bytes go out as segments of 32768, 32768 and 4464. Empty data writes no segment but
    // still yields a blob with an id, distinct from NULL.
    for (qsizetype pos = 0; pos < data.size(); pos += blobSegment) {
        const auto n = unsigned(std::min<qsizetype>(blobSegment, data.size() - pos));
        blob->putSegment(&status, n, data.constData() + pos);
    }
    blob->close(&status);
    blob.release();
    return id;
}

QVariant textValue(const char *p, unsigned length, unsigned charset)
{
    // Octets are binary and stay bytes. Other text is decoded as UTF-8, which fits a connection
    // opened with that character set.
    if (charset == charsetOctets)
        return QByteArray(p, length);
    return QString::fromUtf8(p, length);
}

} // namespace

MessageBuffer::MessageBuffer(Ref<IMessageMetadata> metadata)
    : metadata_(std::move(metadata))
{
    Status status;
    const unsigned n = metadata_->getCount(&status);
    fields_.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        Field &f = fields_[i];
        f.type = metadata_->getType(&status, i);
        f.subType = metadata_->getSubType(&status, i);
        f.length = metadata_->getLength(&status, i);
        f.offset = metadata_->getOffset(&status, i);
        f.nullOffset = metadata_->getNullOffset(&status, i);
        f.scale = metadata_->getScale(&status, i);
        f.charset = metadata_->getCharSet(&status, i);
    }
    // Rounds the byte length up to units of eight: 20 bytes give (20 + 7) / 8 = 3.
    storage_.assign((metadata_->getMessageLength(&status) + 7) / 8, 0);
}

QVariant MessageBuffer::value(unsigned index, const BlobContext &blobs) const
{
    const Field &f = fields_.at(index);
    // Tested before the data, whose bytes mean nothing when the column is NULL.
    if (load<short>(at(f.nullOffset)) != 0)
        return QVariant::fromValue(nullptr);
    const unsigned char *p = at(f.offset);
    switch (f.type) {
    case SQL_SHORT:
        return f.scale ? QVariant(scaled(load<qint16>(p), f.scale))
                       : QVariant(int(load<qint16>(p)));
    case SQL_LONG:
        return f.scale ? QVariant(scaled(load<qint32>(p), f.scale))
                       : QVariant(int(load<qint32>(p)));
    case SQL_INT64:
        return f.scale ? QVariant(scaled(load<qint64>(p), f.scale)) : QVariant(load<qint64>(p));
    case SQL_FLOAT:
        return double(load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(p);
    case SQL_BOOLEAN:
        return load<FB_BOOLEAN>(p) != 0;
    case SQL_TEXT:
        return textValue(reinterpret_cast<const char *>(p), f.length, f.charset);
    case SQL_VARYING:
        // A varying field starts with a two-byte count of the bytes in use; SQL_TEXT above has no
        // count and is returned at full length, padding included.
        return textValue(reinterpret_cast<const char *>(p) + 2, load<quint16>(p), f.charset);
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        // Made at the first time stamp and kept for later rows, as construction samples the zone
        // rules and the cache pays off only when reused.
        if (!localTimes_)
            localTimes_.emplace();
        const QDateTime at =
            localTimes_->toDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
        // Kept whole where a millisecond cannot hold it, so that a write keyed on it finds it.
        if (const int tenth = tenthMillis(ts.timestamp_time); tenth != 0) {
            RegisterFineTimeStamp();
            return QVariant::fromValue(FineTimeStamp{at, tenth});
        }
        return at;
    }
    case SQL_TYPE_DATE:
        return decodeDate(load<ISC_DATE>(p));
    case SQL_TYPE_TIME:
        return decodeTime(load<ISC_TIME>(p));
    case SQL_BLOB: {
        const QByteArray data = readBlob(blobs, load<ISC_QUAD>(p));
        // Subtype 1 is text; other blobs are returned as raw bytes.
        return f.subType == 1 ? QVariant(QString::fromUtf8(data)) : QVariant(data);
    }
    case SQL_NULL:
        return QVariant::fromValue(nullptr);
    default:
        throw Error(QStringLiteral("column %1 has a type this program cannot read (%2)")
                        .arg(index + 1)
                        .arg(f.type));
    }
}

void MessageBuffer::setValue(unsigned index, const QVariant &v, const BlobContext &blobs)
{
    const Field &f = fields_.at(index);
    if (isNullValue(v)) {
        // The indicator alone makes the field NULL; its data bytes keep what they held.
        store<short>(at(f.nullOffset), -1);
        return;
    }
    store<short>(at(f.nullOffset), 0);
    unsigned char *p = at(f.offset);
    switch (f.type) {
    case SQL_INT64:
        store<qint64>(p, v.toLongLong());
        break;
    case SQL_DOUBLE:
        store<double>(p, v.toDouble());
        break;
    case SQL_BOOLEAN:
        store<FB_BOOLEAN>(p, v.toBool() ? FB_TRUE : FB_FALSE);
        break;
    case SQL_VARYING: {
        const QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        // The field must have room for the bytes; parameterLayout() sized it from this same UTF-8
        // conversion.
        store<quint16>(p, quint16(bytes.size()));
        std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case SQL_TIMESTAMP: {
        // Tested first because toDateTime() would cut the last digit, and a comparison with the
        // stored time would then miss the row.
        if (v.metaType() == QMetaType::fromType<FineTimeStamp>()) {
            const FineTimeStamp fine = v.value<FineTimeStamp>();
            store<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{encodeDate(fine.at.date()),
                                                  encodeTime(fine.at.time(), fine.tenthMillis)});
            break;
        }
        const QDateTime dt = v.toDateTime();
        store<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{encodeDate(dt.date()), encodeTime(dt.time())});
        break;
    }
    case SQL_TYPE_DATE:
        store<ISC_DATE>(p, encodeDate(v.toDate()));
        break;
    case SQL_TYPE_TIME:
        store<ISC_TIME>(p, encodeTime(v.toTime()));
        break;
    case SQL_BLOB:
        // The content is written while binding, in the transaction of the BlobContext; the message
        // carries only the new id.
        store<ISC_QUAD>(p, writeBlob(blobs, v.toByteArray()));
        break;
    default:
        throw Error(QStringLiteral("parameter %1 cannot be bound").arg(index + 1));
    }
}

Ref<IMessageMetadata> parameterLayout(IMessageMetadata *declared, const QVariantList &values)
{
    Status status;
    const unsigned n = declared->getCount(&status);
    if (unsigned(values.size()) != n)
        throw Error(QStringLiteral("the statement takes %1 parameters, %2 were given")
                        .arg(n)
                        .arg(values.size()));
    // Starts from the declared layout, so parameters not retyped below keep the types the server
    // described.
    Ref<IMetadataBuilder> builder(declared->getBuilder(&status));
    auto setType = [&](unsigned i, unsigned type, unsigned length, int subType = 0) {
        builder->setType(&status, i, type);
        builder->setSubType(&status, i, subType);
        // Scale 0 replaces any declared decimals: 12.5 for a two-decimal column is sent as a plain
        // double and converted by the server.
        builder->setScale(&status, i, 0);
        builder->setLength(&status, i, length);
    };
    for (unsigned i = 0; i < n; ++i) {
        const QVariant &v = values.at(qsizetype(i));
        // A null has no type to go by, so the declared one stays; setValue() then writes only the
        // indicator.
        if (isNullValue(v))
            continue;
        // A custom type has no case in the switch and would end up as text in its default branch.
        if (v.metaType() == QMetaType::fromType<FineTimeStamp>()) {
            setType(i, SQL_TIMESTAMP, 8);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            setType(i, SQL_BOOLEAN, 1);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // Integers of all these widths travel as 64 bits, so setValue() needs a single integer
            // case.
            setType(i, SQL_INT64, 8);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            if (!std::isfinite(v.toDouble()))
                throw Error(QStringLiteral("parameter %1 is not a finite number").arg(i + 1));
            setType(i, SQL_DOUBLE, 8);
            break;
        case QMetaType::QDateTime:
            setType(i, SQL_TIMESTAMP, 8);
            break;
        case QMetaType::QDate:
            setType(i, SQL_TYPE_DATE, 4);
            break;
        case QMetaType::QTime:
            setType(i, SQL_TYPE_TIME, 4);
            break;
        case QMetaType::QByteArray:
            setType(i, SQL_BLOB, 8);
            break;
        default: {
            const auto bytes = unsigned(v.toString().toUtf8().size());
            // The limit is in UTF-8 bytes, not characters: 20000 two-byte letters make 40000 and
            // are refused.
            if (bytes > 32765)
                throw Error(QStringLiteral("parameter %1 is too long").arg(i + 1));
            // Empty text still gets a field of one byte; setValue() stores the length 0 in front
            // of it.
            setType(i, SQL_VARYING, std::max(bytes, 1u));
            builder->setCharSet(&status, i, charsetUtf8);
            break;
        }
        }
    }
    // Offsets follow from the new types, so the buffer must be built from this result and not from
    // `declared`.
    return Ref<IMessageMetadata>(builder->getMetadata(&status));
}

} // namespace fb::detail

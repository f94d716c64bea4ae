#pragma once

// Internal: a message layout with its buffer, and the conversion between QVariant values and
// the client library's field representations.

#include "platform/firebird/client.h"
#include "platform/firebird/local_time_stamps.h"

#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

namespace fb::detail {

struct BlobContext
{
    Firebird::IAttachment *attachment;
    Firebird::ITransaction *transaction;
};

class MessageBuffer
{
public:
    MessageBuffer() = default;
    explicit MessageBuffer(Ref<Firebird::IMessageMetadata> metadata);

    Firebird::IMessageMetadata *metadata() const { return metadata_.get(); }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(storage_.data()); }
    unsigned count() const { return unsigned(fields_.size()); }
    bool isEmpty() const { return fields_.empty(); }

    QVariant value(unsigned index, const BlobContext &blobs) const;
    void setValue(unsigned index, const QVariant &value, const BlobContext &blobs);

private:
    struct Field
    {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        int scale = 0;
        unsigned charset = 0;
    };

    unsigned char *at(unsigned offset) { return data() + offset; }
    const unsigned char *at(unsigned offset) const
    {
        return reinterpret_cast<const unsigned char *>(storage_.data()) + offset;
    }

    Ref<Firebird::IMessageMetadata> metadata_;
    std::vector<Field> fields_;
    std::vector<std::uint64_t> storage_; // 8-byte aligned, as the layout's offsets assume
    // Made with the first time stamp read; a cache, so reading stays const.
    mutable std::optional<fb::LocalTimeStamps> localTimes_;
};

// The input layout for these values: each parameter typed after its value (the server
// converts to the declared type and reports what does not fit); NULL keeps the declared type.
Ref<Firebird::IMessageMetadata> parameterLayout(Firebird::IMessageMetadata *declared,
                                                const QVariantList &values);

} // namespace fb::detail

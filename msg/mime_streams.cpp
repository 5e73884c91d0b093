#include "msg/mime_streams.h"

#include <algorithm>

namespace msg {
namespace {

// ---- A read-only stream over a ByteSource ----

struct SourceStream {
    GMimeStream parent;
    std::shared_ptr<ByteSource>* source;  // owned; shared with the stream's substreams
};

struct SourceStreamClass {
    GMimeStreamClass parent_class;
};

GType SourceStreamType();

// A stream over source's bytes from start to end (-1: its end).
GMimeStream* NewSourceStream(std::shared_ptr<ByteSource> source, gint64 start, gint64 end)
{
    auto* stream = static_cast<SourceStream*>(g_object_new(SourceStreamType(), nullptr));
    stream->source = new std::shared_ptr<ByteSource>(std::move(source));
    g_mime_stream_construct(&stream->parent, start, end);
    return &stream->parent;
}

ByteSource& SourceOf(GMimeStream* stream)
{
    return **G_TYPE_CHECK_INSTANCE_CAST(stream, SourceStreamType(), SourceStream)->source;
}

gint64 InputEnd(GMimeStream* stream)
{
    const gint64 size = SourceOf(stream).Size();
    return stream->bound_end < 0 ? size : std::min(stream->bound_end, size);
}

ssize_t InputRead(GMimeStream* stream, char* buffer, size_t length)
{
    const gint64 left = InputEnd(stream) - stream->position;
    if (left <= 0) return 0;
    const auto count = static_cast<size_t>(std::min<gint64>(left, static_cast<gint64>(length)));
    if (!SourceOf(stream).ReadAt(stream->position, buffer, count)) return -1;
    stream->position += static_cast<gint64>(count);
    return static_cast<ssize_t>(count);
}

ssize_t InputWrite(GMimeStream*, const char*, size_t) { return -1; }
int InputFlush(GMimeStream*) { return 0; }
int InputClose(GMimeStream*) { return 0; }
gboolean InputEos(GMimeStream* stream) { return stream->position >= InputEnd(stream); }
int InputReset(GMimeStream*) { return 0; }  // GMime has already moved position back to the start

gint64 InputSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence)
{
    gint64 target = offset;
    if (whence == GMIME_STREAM_SEEK_CUR) target = stream->position + offset;
    if (whence == GMIME_STREAM_SEEK_END) target = InputEnd(stream) + offset;
    if (target < stream->bound_start || target > InputEnd(stream)) return -1;
    stream->position = target;
    return target;
}

gint64 InputTell(GMimeStream* stream) { return stream->position; }
gint64 InputLength(GMimeStream* stream) { return InputEnd(stream) - stream->bound_start; }

GMimeStream* InputSubstream(GMimeStream* stream, gint64 start, gint64 end)
{
    return NewSourceStream(
        *G_TYPE_CHECK_INSTANCE_CAST(stream, SourceStreamType(), SourceStream)->source, start, end);
}

void InputFinalize(GObject* object)
{
    auto* self = reinterpret_cast<SourceStream*>(object);
    delete self->source;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void InputClassInit(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = InputFinalize;
    auto* streamClass = static_cast<GMimeStreamClass*>(klass);
    streamClass->read = InputRead;
    streamClass->write = InputWrite;
    streamClass->flush = InputFlush;
    streamClass->close = InputClose;
    streamClass->eos = InputEos;
    streamClass->reset = InputReset;
    streamClass->seek = InputSeek;
    streamClass->tell = InputTell;
    streamClass->length = InputLength;
    streamClass->substream = InputSubstream;
}

GType SourceStreamType()
{
    static const GType type = g_type_register_static_simple(
        GMIME_TYPE_STREAM, "MailferryByteSourceStream", sizeof(SourceStreamClass), InputClassInit,
        sizeof(SourceStream), nullptr, GTypeFlags(0));
    return type;
}

// ---- A write-only stream that appends to a std::string ----

struct StringSinkStream {
    GMimeStream parent;
    std::string* sink;
};

struct StringSinkStreamClass {
    GMimeStreamClass parent_class;
};

GType StringSinkStreamType();

std::string& SinkOf(GMimeStream* stream)
{
    return *G_TYPE_CHECK_INSTANCE_CAST(stream, StringSinkStreamType(), StringSinkStream)->sink;
}

ssize_t SinkRead(GMimeStream*, char*, size_t) { return -1; }

ssize_t SinkWrite(GMimeStream* stream, const char* buffer, size_t length)
{
    SinkOf(stream).append(buffer, length);
    stream->position += static_cast<gint64>(length);
    return static_cast<ssize_t>(length);
}

int SinkFlush(GMimeStream*) { return 0; }
int SinkClose(GMimeStream*) { return 0; }
gboolean SinkEos(GMimeStream*) { return TRUE; }
int SinkReset(GMimeStream*) { return -1; }
gint64 SinkSeek(GMimeStream*, gint64, GMimeSeekWhence) { return -1; }
gint64 SinkTell(GMimeStream* stream) { return stream->position; }
gint64 SinkLength(GMimeStream* stream) { return static_cast<gint64>(SinkOf(stream).size()); }
GMimeStream* SinkSubstream(GMimeStream*, gint64, gint64) { return nullptr; }

void SinkClassInit(gpointer klass, gpointer)
{
    auto* streamClass = static_cast<GMimeStreamClass*>(klass);
    streamClass->read = SinkRead;
    streamClass->write = SinkWrite;
    streamClass->flush = SinkFlush;
    streamClass->close = SinkClose;
    streamClass->eos = SinkEos;
    streamClass->reset = SinkReset;
    streamClass->seek = SinkSeek;
    streamClass->tell = SinkTell;
    streamClass->length = SinkLength;
    streamClass->substream = SinkSubstream;
}

GType StringSinkStreamType()
{
    static const GType type = g_type_register_static_simple(
        GMIME_TYPE_STREAM, "MailferryStringSinkStream", sizeof(StringSinkStreamClass), SinkClassInit,
        sizeof(StringSinkStream), nullptr, GTypeFlags(0));
    return type;
}

}  // namespace

GObjectPtr<GMimeStream> NewByteSourceStream(std::shared_ptr<ByteSource> source)
{
    return GObjectPtr<GMimeStream>(NewSourceStream(std::move(source), 0, -1));
}

GObjectPtr<GMimeStream> NewStringSinkStream(std::string* sink)
{
    auto* stream = static_cast<StringSinkStream*>(g_object_new(StringSinkStreamType(), nullptr));
    stream->sink = sink;
    g_mime_stream_construct(&stream->parent, 0, -1);
    return GObjectPtr<GMimeStream>(&stream->parent);
}

}  // namespace msg

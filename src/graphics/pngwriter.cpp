/*
 * Turns a QImage into the bytes of a PNG file in memory. encode() picks settings from sampled
 * pixels, gathers in a Job what the libpng calls read and fill, and lets run() send the header,
 * the extra chunks and then the rows in blocks through libpng, whose write callback appends to the
 * Job's byte array. libpng reports an error by a long jump back into run(), so the buffers live in
 * the caller's Job and the message travels in its Failure. Images outside the three 32-bit formats
 * take a separate path through Qt's writer.
 */
#include "pngwriter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QSysInfo>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Rows converted from premultiplied at a time: little memory, few calls.
const int kChunkRows = 32;

// What libpng reports through its error callback; it then jumps back.
struct Failure
{
    char message[256];
};

// libpng requires that an error handler never returns. This one copies the text into the Job's
// Failure first, because the message may not outlive the jump, and then makes setjmp in run()
// return 1.
void onError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::strncpy(failure->message, message ? message : "unknown error", sizeof failure->message - 1);
    failure->message[sizeof failure->message - 1] = '\0';
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{
}

void onWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    // The byte array is sized in int. Comparing with the room left avoids forming a sum that could
    // overflow: with 100 bytes left, a block of 101 is refused.
    if (length > size_t(std::numeric_limits<int>::max() - out->size()))
        png_error(png, "the file would be too large");
    out->append(reinterpret_cast<const char*>(data), int(length));
}

// Bytes go straight into the array, so there is nothing to flush. A null callback would make
// libpng fall back to one that treats the io pointer as a C FILE.
void onFlush(png_structp)
{
}

// Text entries as Qt's writer stores them: plain Latin-1 text (compressed
// from 40 characters on), or UTF-8 international text when needed.
struct Texts
{
    explicit Texts(const QImage& image)
    {
        // The png_text records hold bare pointers into the entries' byte arrays. The second loop
        // therefore starts only after the last entry is stored, and the entries must stay
        // unchanged while texts is in use.
        const QStringList keys = image.textKeys();
        for (const QString& key : keys) {
            if (key.isEmpty())
                continue;
            const QString value = image.text(key);
            bool international = false;
            for (const QChar c : value) {
                const uchar cell = c.cell();
                // A character above 0xff, a control character other than newline, or one from 0x7f
                // to 0x9f forces UTF-8. So 0xe9 stays Latin-1, while 0x20ac has row 0x20 and
                // switches the entry.
                if (c.row() || (cell < 0x20 && cell != '\n') || (cell > 0x7e && cell < 0xa0)) {
                    international = true;
                    break;
                }
            }
            Entry entry;
            // PNG keywords hold at most 79 bytes, and Latin-1 gives one byte per UTF-16 unit. The
            // uncut key survives in languageKey, which is written for international entries.
            entry.key = key.left(79).toLatin1();
            entry.value = international ? value.toUtf8() : value.toLatin1();
            entry.languageKey = key.toUtf8();
            entry.international = international;
            entry.compressed = value.length() >= 40;
            entries.push_back(entry);
        }
        for (Entry& e : entries) {
            png_text text;
            std::memset(&text, 0, sizeof text);
            text.key = e.key.data();
            text.text = e.value.data();
            if (e.international) {
                text.compression = e.compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
                text.itxt_length = size_t(e.value.size());
                text.lang = const_cast<char*>("UTF-8");
                text.lang_key = e.languageKey.data();
            } else {
                text.compression = e.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
                text.text_length = size_t(e.value.size());
            }
            texts.push_back(text);
        }
    }

    struct Entry
    {
        QByteArray key, value, languageKey;
        bool international = false;
        bool compressed = false;
    };
    std::vector<Entry> entries;
    std::vector<png_text> texts;
};

// Everything that must outlive a jump back from libpng is made before it.
struct Job
{
    explicit Job(const QImage& image) : image(image), texts(image), rows(kChunkRows) {}

    // Not a copy: unless the pixels are premultiplied, libpng is given row pointers into this
    // image, so it must outlive the job.
    const QImage& image;
    Texts texts;
    QByteArray iccProfile;
    QImage chunk;
    std::vector<png_bytep> rows;
    QByteArray out;
    Failure failure{};
};

// No C++ object is made or destroyed between setjmp and the end of the
// libpng calls except the chunk's value, assigned between them.
bool run(Job& job, const PngWriter::Settings& settings)
{
    const QImage& image = job.image;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.failure, onError, onWarning);
    if (!png) {
        std::strcpy(job.failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::strcpy(job.failure.message, "out of memory");
        return false;
    }
    // Every libpng error below lands here, including those raised by png_error in this function
    // and in onWrite. png and info were set before setjmp and not changed since, so they can still
    // be read after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }

    png_set_write_fn(png, &job.out, onWrite, onFlush);
    png_set_compression_level(png, settings.level);
    png_set_compression_strategy(png, settings.strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_compression_buffer_size(png, 1 << 16);

    const int width = image.width();
    const int height = image.height();
    const bool alpha = image.hasAlphaChannel();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The chunks Qt's writer adds: colour space, offset, resolution, texts.
    if (!job.iccProfile.isEmpty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(job.iccProfile.constData()),
                     png_uint_32(job.iccProfile.size()));
    if (image.offset().x() || image.offset().y())
        png_set_oFFs(png, info, image.offset().x(), image.offset().y(), PNG_OFFSET_PIXEL);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    if (!job.texts.texts.empty())
        png_set_text(png, info, job.texts.texts.data(), int(job.texts.texts.size()));
    png_write_info(png, info);

    // Pixels are 32-bit words: B, G, R, A (or X) in memory on little-endian
    // machines, A (X), R, G, B on big-endian ones.
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (little)
        png_set_bgr(png);
    else if (alpha)
        png_set_swap_alpha(png);
    // When writing, the filler setting drops a byte from each pixel instead of adding one, so the
    // X byte never reaches the file and the value 0 is not used.
    if (!alpha)
        png_set_filler(png, 0, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);

    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < height; y += kChunkRows) {
        // The last block may be shorter: 70 rows go out as 32, 32 and 6.
        const int count = std::min(kChunkRows, height - y);
        if (premultiplied) {
            // Qt's writer unpremultiplies with Qt's own conversion; so does this.
            job.chunk = QImage(image.constScanLine(y), width, count, image.bytesPerLine(), image.format())
                            .convertToFormat(QImage::Format_ARGB32);
            // The conversion gives a null image when memory runs out. Its temporaries are gone by
            // now and the chunk belongs to the Job, so the jump skips no destructor.
            if (job.chunk.isNull())
                png_error(png, "out of memory");
            for (int i = 0; i < count; ++i)
                job.rows[size_t(i)] = const_cast<png_bytep>(job.chunk.constScanLine(i));
        } else {
            // The cast merely suits libpng's parameter type: it copies each row into its own
            // buffer before transforming it.
            for (int i = 0; i < count; ++i)
                job.rows[size_t(i)] = const_cast<png_bytep>(image.constScanLine(y + i));
        }
        png_write_rows(png, job.rows.data(), png_uint_32(count));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

QByteArray encodeWithQt(const QImage& image, QString* error)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (writer.write(image))
        return data;
    if (error)
        *error = writer.errorString();
    return QByteArray();
}

} // namespace

PngWriter::Settings PngWriter::flatSettings()
{
    return {1, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY};
}

PngWriter::Settings PngWriter::paintedSettings()
{
    // The average filter predicts each byte from its left and upper neighbours, turning soft
    // gradients into small differences; Z_RLE then looks for runs alone, which is quick.
    return {1, PNG_FILTER_AVG, Z_RLE};
}

double PngWriter::flatness(const QImage& image)
{
    // Every 8th row tells: the share of pixels equal to their left neighbour.
    const int width = image.width();
    qint64 same = 0, total = 0;
    for (int y = 0; y < image.height(); y += 8) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 1; x < width; ++x)
            same += line[x] == line[x - 1];
        total += width - 1;
    }
    // An image one pixel wide has no pairs to compare and counts as flat.
    return total > 0 ? double(same) / double(total) : 1.0;
}

PngWriter::Settings PngWriter::settingsFor(const QImage& image)
{
    // A sampled row A A A B B has 3 equal pairs out of 4, which is 0.75 and just enough for the
    // flat settings.
    return flatness(image) >= 0.75 ? flatSettings() : paintedSettings();
}

bool PngWriter::handles(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32
           || format == QImage::Format_RGB32;
}

bool PngWriter::isPngFormat(const QByteArray& format)
{
    return format.compare("png", Qt::CaseInsensitive) == 0;
}

QByteArray PngWriter::encode(const QImage& image, QString* error)
{
    // flatness() reads 32-bit words, so it must not see other formats. The settings passed for
    // those go unused, since the other overload hands such images to Qt or rejects a null one.
    return encode(image, handles(image.format()) ? settingsFor(image) : flatSettings(), error);
}

QByteArray PngWriter::encode(const QImage& image, const Settings& settings, QString* error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("Image is empty");
        return QByteArray();
    }
    if (!handles(image.format()))
        return encodeWithQt(image, error);
    Job job(image);
    // Fetched before run(), so that no byte array is created between setjmp and a possible jump.
    if (image.colorSpace().isValid())
        job.iccProfile = image.colorSpace().iccProfile();
    // Most frames compress to a small part of their size.
    job.out.reserve(int(std::min<qint64>(qint64(image.sizeInBytes()) / 8 + 1024, 1 << 26)));
    // After a failure job.out may hold the start of a file; it is dropped and an empty array
    // returned.
    if (!run(job, settings)) {
        if (error)
            *error = QString::fromLatin1(job.failure.message);
        return QByteArray();
    }
    return job.out;
}

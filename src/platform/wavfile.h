#ifndef WAVFILE_H
#define WAVFILE_H

#include <QFile>
#include <QString>

// A 16-bit stereo 44100 Hz PCM WAV file, the form the movie export converts
// every sound to. Reading walks the RIFF chunks to the "data" chunk, so extra
// chunks in the header (such as a LIST chunk) do no harm.
class WavFile
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int bytesPerFrame = 4; // one left and one right sample
    static constexpr int headerSize = 44;
    // The most sample frames a RIFF file can hold (about 6.7 hours).
    static constexpr qint64 maxSampleFrames = (qint64(0xFFFFFFFFu) - 36) / bytesPerFrame;

    explicit WavFile(const QString& path);

    // Opens the file and finds its sample data; false (see errorString) when it
    // is not a RIFF WAVE file of 16-bit stereo 44100 Hz PCM.
    bool open();
    QString errorString() const { return error; }

    // Whole sample frames in the data chunk (a cut-off file counts what it holds).
    qint64 sampleFrames() const { return frames; }
    // Reads up to `count` frames (interleaved left, right) into `samples`;
    // returns the number of frames read, 0 at the end or on a read error.
    qint64 read(qint16* samples, qint64 count);

    // Writes a canonical 44-byte header and the interleaved samples. False when
    // the file cannot be written or the data does not fit a RIFF file.
    static bool write(const QString& path, const qint16* samples, qint64 sampleFrames);
    static QByteArray header(quint32 dataBytes);

private:
    bool fail(const QString& message);

    QFile file;
    QString error;
    qint64 frames = 0;
    qint64 framesLeft = 0;
};

#endif

/*
 * Mixes sounds into one fixed-length stereo track and hands it to WavFile for writing. The
 * constructor sizes the track in silence; the file overload of add() reads blocks and passes each
 * to the buffer overload, which clips it to the track and sums it in with saturation.
 */
#include "soundmix.h"

#include <algorithm>

#include "wavfile.h"

short safeSum(short a, short b)
{
    const int sum = int(a) + int(b);
    return short(std::clamp(sum, -32768, 32767));
}

SoundMix::SoundMix(int end, int fps)
{
    const qint64 frames = fps > 0 ? offsetOfFrame(end, fps) : 0;
    samples.assign(size_t(std::max<qint64>(frames, 0)) * 2, 0);
}

qint64 SoundMix::offsetOfFrame(int framePosition, int fps)
{
    // Widened before the multiplication so that late frames do not overflow an int. At 12 fps,
    // frame 13 gives 12 * 44100 / 12 = 44100, one second in.
    return (qint64(framePosition) - 1) * WavFile::sampleRate / qMax(fps, 1);
}

void SoundMix::add(const qint16* sound, qint64 count, qint64 offset)
{
    qint64 first = 0; // first sample frame of `sound` that lands in the track
    if (offset < 0)
        first = -offset;
    // For a track of 100 frames and a sound of 50 at offset -10, first is 10 and last is 50, so 40
    // frames land.
    const qint64 last = std::min(count, sampleFrames() - offset);
    if (first >= last)
        return;
    qint16* target = samples.data() + (offset + first) * 2;
    const qint16* source = sound + first * 2;
    const qint64 n = (last - first) * 2;
    for (qint64 i = 0; i < n; ++i)
        target[i] = safeSum(target[i], source[i]);
}

qint64 SoundMix::add(WavFile& sound, qint64 offset)
{
    const qint64 block = 1 << 15;
    std::vector<qint16> buffer(size_t(block) * 2);
    qint64 read = 0;
    // Stop reading once the rest of the sound would fall past the track.
    while (offset + read < sampleFrames()) {
        const qint64 got = sound.read(buffer.data(), block);
        if (got <= 0)
            break;
        add(buffer.data(), got, offset + read);
        read += got;
    }
    return read;
}

bool SoundMix::write(const QString& path) const
{
    return WavFile::write(path, samples.data(), sampleFrames());
}

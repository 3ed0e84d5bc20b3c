#ifndef SOUNDMIX_H
#define SOUNDMIX_H

#include <vector>

#include <QString>
#include <QtGlobal>

class WavFile;

// a + b limited to the range of a 16-bit sample instead of wrapping.
short safeSum(short a, short b);

// The sound track of a movie: 16-bit stereo samples at 44100 Hz from the start
// of frame 1 to the start of frame `end`, silent until sounds are added.
// Sizes are 64-bit and counted in whole sample frames (a left and a right
// sample); sounds are clipped at both ends of the track.
class SoundMix
{
public:
    SoundMix(int end, int fps);

    // Sample frames in the track.
    qint64 sampleFrames() const { return qint64(samples.size() / 2); }
    const qint16* data() const { return samples.data(); }

    // The sample frame at which a sound keyed at `framePosition` starts; negative
    // for keys before frame 1.
    static qint64 offsetOfFrame(int framePosition, int fps);

    // Mixes `count` interleaved sample frames in, the first at sample frame
    // `offset` of the track; what falls outside the track is dropped.
    void add(const qint16* sound, qint64 count, qint64 offset);
    // Mixes the whole sample data of an opened file in at `offset`; returns the
    // number of sample frames read from it.
    qint64 add(WavFile& sound, qint64 offset);

    // Writes the track as a WAV file.
    bool write(const QString& path) const;

private:
    std::vector<qint16> samples;
};

#endif

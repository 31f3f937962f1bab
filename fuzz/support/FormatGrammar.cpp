/*
 * Turns fuzz input bytes into wave formats and into the KSDATAFORMAT blocks that carry them.
 * BuildDataFormat first has BuildWaveFormat make the wave format, then picks a layout, appends the
 * parts to the output and patches the header in place. Both draw from one FuzzInput, so the order
 * of the reads decides what an input means: adding or moving a read changes the format that an
 * existing seed produces.
 */
#include "support/FormatGrammar.h"

#include "ks/wave_format.h"

#include <cstring>
#include <iterator>

namespace kx::fuzz {

namespace {

// In these tables the first entry is the one a zero byte selects, so an ordinary value has to stay
// in front; the boundary values come last.
const DWORD kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 0, 1, 0xFFFFFFFF};
const WORD kChannels[] = {1, 2, 4, 6, 8, 0, 3, 9, 0xFFFF};
const WORD kBits[] = {16, 24, 32, 8, 20, 0, 7, 64, 0xFFFF};
const WORD kTags[] = {WAVE_FORMAT_PCM, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_DOLBY_AC3_SPDIF,
                      WAVE_FORMAT_UNKNOWN};
const GUID* const kSubFormats[] = {&KSDATAFORMAT_SUBTYPE_PCM, &KSDATAFORMAT_SUBTYPE_IEEE_FLOAT,
                                   &KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL, &KSDATAFORMAT_SUBTYPE_ANALOG,
                                   &KSDATAFORMAT_SUBTYPE_WILDCARD};

template <typename T, size_t N>
T Choose(FuzzInput& in, const T (&values)[N])
{
    // Pick reads a single byte, so entries past the 256th could not be reached.
    return values[in.Pick(N)];
}

// A value from the list, or (one time in eight) any value at all.
template <typename T, size_t N>
T ChooseOrAny(FuzzInput& in, const T (&values)[N])
{
    // The odd case is 7 and not 0, so that input that has run out stays with the list. A byte of
    // 15 gives 15 % 8 = 7 and takes raw bytes.
    if (in.Pick(8) == 7) {
        T any;
        in.Bytes(&any, sizeof(any));
        return any;
    }
    return Choose(in, values);
}

GUID AnyGuid(FuzzInput& in)
{
    GUID g;
    in.Bytes(&g, sizeof(g));
    return g;
}

void KeepConsistent(WAVEFORMATEXTENSIBLE* f)
{
    // Two channels of 16 bits give 2 * 2 = 4 bytes a block, and at 48000 Hz 192000 bytes a second.
    // The division drops odd bits (20 bits count as 2 bytes), and large products are cut to the
    // field: 0xFFFF channels of 16 bits give 0xFFFE.
    f->Format.nBlockAlign = WORD(f->Format.nChannels * (f->Format.wBitsPerSample / 8));
    f->Format.nAvgBytesPerSec = f->Format.nSamplesPerSec * f->Format.nBlockAlign;
}

}  // namespace

WAVEFORMATEXTENSIBLE BuildWaveFormat(FuzzInput& in, const WAVEFORMATEXTENSIBLE* offered, size_t count)
{
    WAVEFORMATEXTENSIBLE f;
    // A result equal to count means a common format instead of an offered one. With count 0 that
    // is the only result, so offered is never read and may be null.
    const size_t base = in.Pick(count + 1);
    if (base < count)
        f = offered[base];
    else
        f = ks::MakeWaveFormat(Choose(in, kRates), Choose(in, kChannels), 16, 16).WaveFormatExt;
    // Zero to three changes; the same field can come up twice, and then the later value stands.
    const size_t changes = in.Pick(4);
    bool derived = true;  // block align and byte rate follow the other fields
    for (size_t c = 0; c < changes; ++c) {
        switch (in.Pick(9)) {
        case 0: f.Format.nSamplesPerSec = ChooseOrAny(in, kRates); break;
        case 1: f.Format.nChannels = ChooseOrAny(in, kChannels); break;
        case 2:
            f.Format.wBitsPerSample = ChooseOrAny(in, kBits);
            // The valid bits follow the container size here; case 3 sets them apart from it.
            f.Samples.wValidBitsPerSample = f.Format.wBitsPerSample;
            break;
        case 3: f.Samples.wValidBitsPerSample = ChooseOrAny(in, kBits); break;
        case 4: f.Format.wFormatTag = ChooseOrAny(in, kTags); break;
        case 5: f.SubFormat = in.Pick(8) == 7 ? AnyGuid(in) : *Choose(in, kSubFormats); break;
        case 6: f.dwChannelMask = in.Ulong(); break;
        case 7: f.Format.cbSize = in.Pick(2) ? WORD(in.Pick(48)) : in.Word(); break;
        default:
            // Stays false for the remaining changes, so the fuzzed block align and byte rate are
            // not overwritten by KeepConsistent.
            derived = false;
            f.Format.nBlockAlign = in.Word();
            f.Format.nAvgBytesPerSec = in.Ulong();
            break;
        }
    }
    if (derived)
        KeepConsistent(&f);
    return f;
}

void BuildDataFormat(FuzzInput& in, const WAVEFORMATEXTENSIBLE* offered, size_t count, std::vector<uint8_t>* out)
{
    const WAVEFORMATEXTENSIBLE wave = BuildWaveFormat(in, offered, count);
    KSDATAFORMAT header = {};
    header.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    header.SubFormat = wave.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? wave.SubFormat : KSDATAFORMAT_SUBTYPE_PCM;
    header.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    header.SampleSize = wave.Format.nBlockAlign;
    const size_t layout = in.Pick(8);
    out->clear();
    auto append = [out](const void* p, size_t n) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        out->insert(out->end(), bytes, bytes + n);
    };
    append(&header, sizeof(header));
    // Of the eight layout values, four give this layout, two the next and one each the last two.
    if (layout < 4) {  // extensible, as the audio stack opens pins
        append(&wave, sizeof(wave));
    } else if (layout < 6) {  // an 18-byte format
        WAVEFORMATEX plain = wave.Format;
        if (plain.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
            // The 18 bytes have no room for the extension that an extensible tag announces, so the
            // tag is replaced and cbSize cleared. Other tags keep the cbSize they have.
            plain.wFormatTag = ks::EffectiveFormatTag(wave.Format);
            plain.cbSize = 0;
        }
        append(&plain, sizeof(plain));
    } else if (layout == 6) {  // a DirectSound buffer description
        // The header is already in the output, so the change goes there and not into the local
        // copy.
        reinterpret_cast<KSDATAFORMAT*>(out->data())->Specifier = KSDATAFORMAT_SPECIFIER_DSOUND;
        const ULONG flagsAndControl[2] = {in.Ulong(), in.Ulong()};
        append(flagsAndControl, sizeof(flagsAndControl));
        WAVEFORMATEX plain = wave.Format;
        plain.cbSize = 0;
        if (plain.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
            plain.wFormatTag = WAVE_FORMAT_PCM;
        append(&plain, sizeof(plain));
    } else {  // any length, the wave format as far as it goes
        // The size runs from 0 to 55, as the extensible format has 40 bytes. At 50, the first 40
        // come from wave and the other 10 from the input.
        const size_t size = in.Pick(sizeof(WAVEFORMATEXTENSIBLE) + 16);
        for (size_t i = 0; i < size; ++i)
            out->push_back(i < sizeof(wave) ? reinterpret_cast<const uint8_t*>(&wave)[i] : in.Byte());
    }
    // Taken only after the last append, because growing the vector can move its storage. The size
    // is final here too: 64 bytes of header and 40 of wave format make 104.
    auto* format = reinterpret_cast<KSDATAFORMAT*>(out->data());
    format->FormatSize = ULONG(out->size());
    // Now and then one header field that is not the layout's.
    switch (in.Pick(16)) {
    // Zero is not among the cases, so input that has run out keeps the header as built; 12 of the
    // 16 values do.
    case 1: format->MajorFormat = AnyGuid(in); break;
    case 2: format->SubFormat = *Choose(in, kSubFormats); break;
    case 3: format->Specifier = in.Pick(2) ? KSDATAFORMAT_SPECIFIER_DSOUND : KSDATAFORMAT_SPECIFIER_NONE; break;
    case 4: format->Flags = in.Ulong(); break;
    default: break;
    }
}

}  // namespace kx::fuzz

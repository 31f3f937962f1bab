// surround::CCrosstalkVirtualizer: the speaker surround engine proper. The
// front and side pairs are rendered at virtual speaker positions (front 30,
// surround 110 degrees) through 32-tap ear filters, then a symmetric
// crosstalk canceller for real speakers at +-15 degrees undoes the path
// from each speaker to the far ear; the centre (with its LFE share) goes
// to both speakers as it is.
//
//   FL ─┬ Hi,front ─> L ear     spread v = s / 10:  FL' = (1 - v) FL, SL' = SL + v FL
//       └ Hc,front ─> R ear     (the same on the right)
//   SL ─┬ Hi,surround ─> L ear
//       └ Hc,surround ─> R ear
//   L ear, R ear ─> [Hd Hx; Hx Hd] ─> + 0.707 C (+ 0.707 LFE) ─> L, R speakers
//
// The spread setting runs 0..10 (the speaker interface refuses anything
// else); its factor is spread / 10, so 10 moves the fronts wholly into the
// surround filters. (The factor is not the setting clamped to 0..1: that
// would leave every stored value above 1 meaning "all" and give stored
// values 0..1 a tenfold larger effect than the same setting elsewhere on
// the scale.)
//
// Each input is framed behind its previous 32 samples, which are kept as
// integers truncated toward zero (the history form of this engine).
// Filters and canceller come from tools/design_virtualiser_tables.py
// (spherical-head model, regularised inversion of the two-speaker plant).
#pragma once

#include "HrtfConvolver.h"

namespace surround {

inline constexpr ULONG kCrosstalkTaps = 32;
inline constexpr ULONG kCrosstalkEarFilters = 4;
inline constexpr float kSpreadMaximum = 10.0f;

enum CROSSTALK_EAR_FILTER : ULONG {
    EarFrontIpsilateral = 0,
    EarFrontContralateral = 1,
    EarSurroundIpsilateral = 2,
    EarSurroundContralateral = 3,
};

extern const float g_CrosstalkEarFilters[kCrosstalkEarFilters][kCrosstalkTaps];
// Direct and cross filters of the canceller; the engine works on copies.
extern const float g_CrosstalkCancellerMasters[2][kCrosstalkTaps];

class CCrosstalkVirtualizer {
public:
    static constexpr ULONG kMagic = 0x20002000;

    // Copies the canceller's masters into the working tables.
    CCrosstalkVirtualizer();
    // The words after the wrapper's Init: centre gets LFE, canceller on,
    // limiter off, five inputs; histories cleared.
    VOID Init();
    // The words of an engine used before Init: centre without LFE,
    // canceller and limiter on.
    VOID InitFallback();
    BOOLEAN IsInitialised() const { return m_Magic == kMagic; }
    // Silent histories, the words kept.
    VOID Restart();

    // One 512-sample block of the wrapper's eight channels (engine order;
    // the front, side and centre channels are changed) into the two
    // speakers. spread: the setting, 0..10.
    VOID Process(float* const* block, float spread, float* left, float* right);

    VOID SetCanceller(BOOLEAN on) { m_Canceller = on; }
    VOID SetLimiter(BOOLEAN on) { m_Limiter = on; }
    BOOLEAN Canceller() const { return m_Canceller; }
    BOOLEAN CentreGetsLfe() const { return m_CentreGetsLfe; }
    const float* CancellerTable(ULONG which) const { return m_Cancel[which]; }

private:
    VOID Start(BOOLEAN centreGetsLfe, BOOLEAN canceller, BOOLEAN limiter, BOOLEAN wideScale);
    VOID Clear();
    VOID FrameWithHistory(const float* x, ULONG input);

    ULONG m_Magic;
    BOOLEAN m_CentreGetsLfe;
    BOOLEAN m_Canceller;
    BOOLEAN m_Limiter;
    BOOLEAN m_WideScale;
    ULONG m_Inputs;
    float m_Cancel[2][kCrosstalkTaps];
    LONG m_InputHistory[4][kCrosstalkTaps];       // FL, FR, side L, side R
    float m_Framed[kCrosstalkTaps + kSurroundBlock];
    float m_EarHistory[2][kCrosstalkTaps];        // the ear signals before the canceller
    float m_Ears[2][kCrosstalkTaps + kSurroundBlock];
    CPeakLimiter m_PeakLimiter;
};

}  // namespace surround

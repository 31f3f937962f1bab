#include "headset/HeadsetSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace headset {

namespace {

bool ParseNumber(const std::string& token, long long lo, long long hi, long long* out)
{
    if (token.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(token.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

std::string Hex(ULONG v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

}  // namespace

std::string HeadsetSettings::ToText() const
{
    std::ostringstream o;
    o << "speed " << (highSpeed ? "high" : "full") << "\n";
    char ppmText[32];
    std::snprintf(ppmText, sizeof ppmText, "%.3f", ppm);
    o << "ppm " << ppmText << "\n";
    o << "fifo_ms " << fifoMs << "\n";
    o << "out_of_range " << (clampOutOfRange ? "clamp" : "stall") << "\n";
    for (const auto& r : ranges)
        o << "range " << int(r.entity) << " " << int(r.selector) << " " << r.min << " " << r.max << " " << r.res << " "
          << r.def << "\n";
    for (const auto& r : rates) {
        o << "rates " << Hex(r.entity);
        for (ULONG rate : r.rates)
            o << " " << rate;
        o << "\n";
    }
    for (const auto& j : jacks)
        o << "jack " << int(j.terminal) << " " << Hex(j.outputType) << " " << Hex(j.channelMapping) << " "
          << Hex(j.configuration) << " " << (j.plugged ? "plugged" : "unplugged") << "\n";
    for (const auto& t : outputTypes) {
        o << "output_types " << int(t.terminal);
        for (USHORT type : t.types)
            o << " " << Hex(type);
        o << "\n";
    }
    for (const auto& m : memory) {
        o << "mem " << int(m.entity) << " ";
        for (UCHAR b : m.bytes) {
            char h[4];
            std::snprintf(h, sizeof h, "%02X", b);
            o << h;
        }
        o << "\n";
    }
    for (const auto& a : absent)
        o << "absent " << int(a.entity) << " " << int(a.selector) << "\n";
    return o.str();
}

bool ParseSettings(const std::string& text, HeadsetSettings* out, std::string* error)
{
    HeadsetSettings s;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;)
            w.push_back(t);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        long long v[6] = {};
        if (key == "speed" && w.size() == 2 && (w[1] == "full" || w[1] == "high")) {
            s.highSpeed = w[1] == "high";
        } else if (key == "ppm" && w.size() == 2) {
            char* end = nullptr;
            double ppm = std::strtod(w[1].c_str(), &end);
            if (end == nullptr || *end != '\0' || ppm < -10000.0 || ppm > 10000.0)
                return fail("ppm out of range");
            s.ppm = ppm;
        } else if (key == "fifo_ms" && w.size() == 2) {
            if (!ParseNumber(w[1], 1, 1000, v))
                return fail("fifo_ms must be 1 to 1000");
            s.fifoMs = ULONG(v[0]);
        } else if (key == "out_of_range" && w.size() == 2 && (w[1] == "clamp" || w[1] == "stall")) {
            s.clampOutOfRange = w[1] == "clamp";
        } else if (key == "range" && w.size() == 7) {
            if (!ParseNumber(w[1], 0, 255, &v[0]) || !ParseNumber(w[2], 0, 255, &v[1]))
                return fail("bad entity or selector");
            for (int i = 2; i < 6; ++i)
                if (!ParseNumber(w[size_t(i) + 1], -2147483647LL - 1, 2147483647LL, &v[i]))
                    return fail("bad range value");
            if (v[2] > v[3] || v[4] <= 0 || v[5] < v[2] || v[5] > v[3])
                return fail("range needs min <= default <= max and res > 0");
            s.ranges.push_back({UCHAR(v[0]), UCHAR(v[1]), LONG(v[2]), LONG(v[3]), LONG(v[4]), LONG(v[5])});
        } else if (key == "rates" && w.size() >= 3) {
            RateList r;
            if (!ParseNumber(w[1], 0, 255, &v[0]))
                return fail("bad entity");
            r.entity = UCHAR(v[0]);
            for (size_t i = 2; i < w.size(); ++i) {
                if (!ParseNumber(w[i], 1, 0xFFFFFF * 64LL, &v[1]))
                    return fail("bad rate");
                r.rates.push_back(ULONG(v[1]));
            }
            s.rates.push_back(std::move(r));
        } else if (key == "jack" && w.size() == 6 && (w[5] == "plugged" || w[5] == "unplugged")) {
            if (!ParseNumber(w[1], 0, 255, &v[0]) || !ParseNumber(w[2], 0, 0xFFFF, &v[1]) ||
                !ParseNumber(w[3], 0, 0xFFFFFFFFLL, &v[2]) || !ParseNumber(w[4], 0, 0xFFFFFFFFLL, &v[3]))
                return fail("bad jack");
            s.jacks.push_back({UCHAR(v[0]), USHORT(v[1]), ULONG(v[2]), ULONG(v[3]), w[5] == "plugged"});
        } else if (key == "output_types" && w.size() >= 3) {
            OutputTypes t;
            if (!ParseNumber(w[1], 0, 255, &v[0]))
                return fail("bad terminal");
            t.terminal = UCHAR(v[0]);
            for (size_t i = 2; i < w.size(); ++i) {
                if (!ParseNumber(w[i], 0, 0xFFFF, &v[1]))
                    return fail("bad terminal type");
                t.types.push_back(USHORT(v[1]));
            }
            s.outputTypes.push_back(std::move(t));
        } else if (key == "mem" && w.size() == 3) {
            ParameterMemory m;
            if (!ParseNumber(w[1], 0, 255, &v[0]) || w[2].size() % 2 != 0 || w[2].size() > 2 * 4096)
                return fail("bad mem");
            m.entity = UCHAR(v[0]);
            for (size_t i = 0; i < w[2].size(); i += 2) {
                if (!ParseNumber("0x" + w[2].substr(i, 2), 0, 255, &v[1]))
                    return fail("bad hex byte");
                m.bytes.push_back(UCHAR(v[1]));
            }
            s.memory.push_back(std::move(m));
        } else if (key == "absent" && w.size() == 3) {
            if (!ParseNumber(w[1], 0, 255, &v[0]) || !ParseNumber(w[2], 0, 255, &v[1]))
                return fail("bad entity or selector");
            s.absent.push_back({UCHAR(v[0]), UCHAR(v[1])});
        } else {
            return fail("unknown or malformed setting '" + key + "'");
        }
    }
    *out = std::move(s);
    return true;
}

bool LoadSettingsFile(const std::string& path, HeadsetSettings* out, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(f);
    return ParseSettings(text, out, error);
}

bool SaveSettingsFile(const std::string& path, const HeadsetSettings& settings)
{
    std::string text = settings.ToText();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace headset

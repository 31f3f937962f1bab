// The command line's side of the service: the commands of ServerCommands.h
// other than serve itself.
#include "ServerCommands.h"

#include "ValueText.h"
#include "base/wstring.h"
#include "orvancfg/ConfigClient.h"
#include "orvancfg/PropertyMap.h"
#include "simlink/ClientConnection.h"
#include "simlink/Payload.h"
#include "simlink/Records.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

namespace kx::sim {

namespace {

using simlink::MessageKind;
using simlink::PayloadReader;
using simlink::PayloadWriter;

// Words and --options of a command.
struct CommandLine {
    // The arguments that belong to no option, in order and without the command name.
    std::vector<std::string> words;
    // Keyed by the name without its dashes. An option given twice keeps the later value.
    std::map<std::string, std::string> options;
    bool server = false;
};

// For "get --server --endpoint 3 NAME" this gives server true, options endpoint=3 and the single
// word NAME. Every option but --server takes the next argument as its value, even one that starts
// with dashes. It fails only when such an option is the last argument.
bool Split(const std::vector<std::string>& args, CommandLine* out)
{
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--server") {
            out->server = true;
        } else if (args[i].compare(0, 2, "--") == 0) {
            if (i + 1 >= args.size())
                return false;
            out->options[args[i].substr(2)] = args[i + 1];
            ++i;
        } else {
            out->words.push_back(args[i]);
        }
    }
    return true;
}

std::string ResultText(uint32_t result)
{
    const char* meaning = "failed";
    switch (result) {
    case simlink::kResultInvalidArgument:
        meaning = "bad name, value or extra";
        break;
    case simlink::kResultNotFound:
        meaning = "no such value";
        break;
    case simlink::kResultNotActive:
        meaning = "endpoint not active";
        break;
    case simlink::kResultFailed:
        meaning = "the driver refused";
        break;
    case simlink::kResultNoServer:
        meaning = "no server (start kelvanex-sim serve)";
        break;
    // A code without a text of its own keeps the general meaning, and the hexadecimal number still
    // identifies it.
    default:
        break;
    }
    char text[80];
    std::snprintf(text, sizeof(text), "0x%08X (%s)", result, meaning);
    return text;
}

// Returns the exit code 1, so that callers can print and leave in one statement.
int Fail(const std::string& message)
{
    std::cerr << "kelvanex-sim: " << message << "\n";
    return 1;
}

// Integers of a 32-bit word, signed or not.
constexpr double kWordLow = -2147483648.0, kWordHigh = 4294967295.0;

// Accepts integers from 0 to 4294967295 and leaves *value alone on failure. The parser's reason is
// dropped because the callers print a message of their own.
bool Number(const std::string& text, uint32_t* value)
{
    ULONG word = 0;
    std::string why;
    if (!ParseValueWord(text, ValueKind::Integer, 0, kWordHigh, &word, &why))
        return false;
    *value = word;
    return true;
}

// Opens a connection for this one request and closes it on return. A failure has already been
// printed when 1 comes back, so callers just pass the code on; *reply is to be read only after 0.
int Request(MessageKind kind, const PayloadWriter& payload, std::vector<uint8_t>* reply = nullptr)
{
    simlink::ClientConnection connection(simlink::ClientRole::Command, false);
    const uint32_t result = connection.Request(kind, payload.Data(), reply, 10 * 60 * 1000);
    return result == simlink::kResultOk ? 0 : Fail(ResultText(result));
}

// Serves both plug and unplug. Only the form of the number is checked here; whether the port
// exists is for the service to decide.
int PortCommand(MessageKind kind, const CommandLine& c)
{
    uint32_t port = 0;
    if (c.words.size() != 1 || !Number(c.words[0], &port))
        return Fail("expected a port number");
    PayloadWriter payload;
    payload.U32(port);
    return Request(kind, payload);
}

int JackCommand(const CommandLine& c)
{
    uint32_t port = 0, jack = 0;
    if (c.words.size() != 3 || !Number(c.words[0], &port) || !Number(c.words[1], &jack) ||
        (c.words[2] != "on" && c.words[2] != "off"))
        return Fail("usage: kelvanex-sim jack PORT N on|off");
    PayloadWriter payload;
    // OnJack reads port, jack and state in this same order, so both sides have to change together.
    payload.U32(port).U32(jack).U32(c.words[2] == "on" ? 1 : 0);
    return Request(MessageKind::Jack, payload);
}

int ButtonCommand(const CommandLine& c)
{
    uint32_t port = 0;
    if (c.words.size() != 2 || !Number(c.words[0], &port) || (c.words[1] != "vendor1" && c.words[1] != "vendor2"))
        return Fail("usage: kelvanex-sim button PORT vendor1|vendor2");
    PayloadWriter payload;
    // The numbers 1 and 2 have to match kButtonVendor1 and kButtonVendor2 in the service.
    payload.U32(port).U32(c.words[1] == "vendor1" ? 1 : 2);
    return Request(MessageKind::Button, payload);
}

int EndpointsCommand()
{
    orvancfg::ConfigClient client(false);
    uint32_t result = client.CreateDeviceList();
    if (result != simlink::kResultOk)
        return Fail(ResultText(result));
    // Flow 0 is render and 1 is capture, and the indexes start again from 0 for each flow.
    for (int flow = 0; flow < 2; ++flow) {
        ULONG count = 0;
        client.GetDeviceCount(flow, &count);
        for (ULONG i = 0; i < count; ++i) {
            simlink::DeviceKey key{};
            client.GetDeviceById(flow, i, &key);
            simlink::EndpointRecord record;
            client.CurrentEndpoint(static_cast<uint32_t>(key.id), &record, &result);
            std::printf("endpoint %d: type %d, %s, state %d, %s\n", key.id, key.type, flow ? "capture" : "render",
                        key.state, kx::WideToUtf8(record.friendlyName).c_str());
        }
    }
    return 0;
}

// Answers both "buttons" and "asio", because one ServerStatus reply carries the data of both.
// Without --port it asks for port 0, which exists on any running server since serve insists on at
// least one headset.
int StatusCommand(const CommandLine& c)
{
    uint32_t port = 0;
    if (c.options.count("port") && !Number(c.options.at("port"), &port))
        return Fail("--port needs a port number");
    PayloadWriter payload;
    payload.U32(port);
    std::vector<uint8_t> reply;
    if (int code = Request(MessageKind::ServerStatus, payload, &reply))
        return code;
    PayloadReader in(reply);
    uint32_t asio = 0, count = 0;
    GUID last{};
    // The fields must be read in the order OnServerStatus writes them: request count, last GUID,
    // button count, then a code and a state for each button.
    in.U32(&asio);
    in.Guid(&last);
    in.U32(&count);
    if (c.words[0] == "asio") {
        char guid[40];
        // A shortened GUID: only the first two of the eight bytes in Data4 are shown.
        std::snprintf(guid, sizeof(guid), "%08X-%04X-%04X-%02X%02X", last.Data1, last.Data2, last.Data3, last.Data4[0],
                      last.Data4[1]);
        // With a count of 0 both extra strings are empty, so no GUID is shown that no one has
        // sent.
        std::printf("asio panel requests = %u%s%s\n", asio, asio ? ", last " : "", asio ? guid : "");
        return 0;
    }
    // The count comes from the reply, so it is capped as well, and a reply that ends early stops
    // the loop.
    for (uint32_t i = 0; i < count && i < simlink::kMaxHidButtons; ++i) {
        uint32_t code = 0, state = 0;
        if (!in.U32(&code) || !in.U32(&state))
            break;
        std::printf("button %u = %s\n", code, state == 1 ? "on" : state == 0 ? "off" : "never notified");
    }
    return 0;
}

// get/set --server --endpoint ID NAME [VALUE] [--extra N,...]
int PropertyCommand(const CommandLine& c, bool set)
{
    // These two names are no endpoint properties, so they must be caught before --endpoint is
    // demanded. A set with the same names goes on to the property lookup.
    if (!c.words.empty() && (c.words[0] == "buttons" || c.words[0] == "asio") && !set)
        return StatusCommand(c);
    uint32_t id = 0;
    if (!c.options.count("endpoint") || !Number(c.options.at("endpoint"), &id))
        return Fail("--endpoint ID is required (kelvanex-sim endpoints lists them)");
    if (c.words.size() != (set ? 2u : 1u))
        return Fail(set ? "usage: set --server --endpoint ID NAME VALUE" : "usage: get --server --endpoint ID NAME");
    const std::u16string name = kx::Utf8ToWide(c.words[0]);
    orvancfg::ValueType type;
    // Unknown names are turned down before any connection is made. The type found here decides how
    // the value of a set is parsed.
    if (!orvancfg::PropertyTypeOf(name.c_str(), &type))
        return Fail("unknown property '" + c.words[0] + "'");
    // The zero fill matters: the text copied below brings no terminator of its own, and a short
    // list of words is followed by zeros.
    uint8_t value[orvancfg::kPanelBufferBytes] = {};
    uint8_t extra[orvancfg::kPanelBufferBytes] = {};
    // PropertyControl takes the address of a pointer, which an array cannot provide, hence the two
    // variables.
    void* valuePointer = value;
    void* extraPointer = extra;
    std::string error;
    std::vector<ULONG> words;
    if (c.options.count("extra")) {
        if (!ParseValueWords(c.options.at("extra"), ValueKind::Integer, kWordLow, kWordHigh, &words, &error))
            return Fail("--extra: " + error);
        // Each word takes four bytes, so two extra values fill 8. The check has to come before the
        // copy into the fixed buffer.
        if (words.size() * 4 > sizeof(extra))
            return Fail("--extra is too long");
        std::memcpy(extra, words.data(), words.size() * 4);
    }
    if (set) {
        // The raw value by the property's type, as the panel writes it.
        const std::string& text = c.words[1];
        if (type == orvancfg::ValueType::Text) {
            const std::u16string wide = kx::Utf8ToWide(text);
            // The >= keeps one unit free for the terminating zero.
            if (wide.size() >= orvancfg::kMaxTextAnswerUnits)
                return Fail(c.words[0] + ": the text is too long");
            std::memcpy(value, wide.data(), wide.size() * 2);
        } else {
            const ValueKind kind = type == orvancfg::ValueType::Float ? ValueKind::Float : ValueKind::Integer;
            // 3.4e38 lies just below the largest finite float, about 3.4028e38, so a value in
            // range does not become infinite when stored.
            const double low = kind == ValueKind::Float ? -3.4e38 : kWordLow;
            const double high = kind == ValueKind::Float ? 3.4e38 : kWordHigh;
            // Only a Record may have several words. When parsing succeeds but the count is wrong,
            // error is still empty, and the message is then made up from the text: two values for
            // an integer property end here.
            if (!ParseValueWords(text, kind, low, high, &words, &error) ||
                (type != orvancfg::ValueType::Record && words.size() != 1))
                return Fail(c.words[0] + ": " + (error.empty() ? "'" + text + "' is one value too many" : error));
            if (words.size() * 4 > sizeof(value))
                return Fail(c.words[0] + ": too many values");
            std::memcpy(value, words.data(), words.size() * 4);
        }
    }
    orvancfg::ConfigClient client(false);
    simlink::DeviceKey key{};
    // The id alone selects the endpoint; the other fields of the key stay zero.
    key.id = static_cast<int32_t>(id);
    const uint32_t result = client.PropertyControl(key, name.c_str(), &valuePointer, &extraPointer, set);
    if (result != simlink::kResultOk)
        return Fail(c.words[0] + ": " + ResultText(result));
    if (!set)
        std::printf("%s = %s\n", c.words[0].c_str(), kx::WideToUtf8(reinterpret_cast<const char16_t*>(value)).c_str());
    return 0;
}

// Works as three requests: start recording the wire, play the file, end the recording.
int PlayCommand(const CommandLine& c)
{
    uint32_t id = 0;
    if (!c.options.count("endpoint") || !Number(c.options.at("endpoint"), &id) || !c.options.count("in") ||
        !c.options.count("wire"))
        return Fail("usage: play --server --endpoint ID --in IN.wav --wire OUT.wav [--seconds S]");
    double seconds = 0;
    if (c.options.count("seconds") && !ParseNumber(c.options.at("seconds"), 0, 600, &seconds))
        return Fail("--seconds '" + c.options.at("seconds") + "' is not a duration of at most 600 s");
    // The service opens these files and may run in another working directory, so relative paths
    // are resolved here first.
    const std::string in = std::filesystem::absolute(c.options.at("in")).string();
    const std::string wire = std::filesystem::absolute(c.options.at("wire")).string();
    if (!std::filesystem::exists(in))
        return Fail("no such file: " + in);
    PayloadWriter start, play, stop;
    start.U32(id).Path(wire);
    // The service takes whole milliseconds: 1.5 s is sent as 1500. Without --seconds it is 0.
    play.U32(id).Path(in).U32(static_cast<uint32_t>(seconds * 1000));
    stop.U32(id).Path("");
    if (int code = Request(MessageKind::WireRecord, start))
        return code;
    std::vector<uint8_t> reply;
    const int played = Request(MessageKind::PlayWav, play, &reply);
    // Sent even when the play failed, since the service would otherwise go on recording. If the
    // start itself failed, the function has already returned.
    const int stopped = Request(MessageKind::WireRecord, stop);
    if (played || stopped)
        return played ? played : stopped;
    PayloadReader r(reply);
    uint32_t frames = 0;
    r.U32(&frames);
    std::printf("wire: %s\nframes played %u\n", wire.c_str(), frames);
    return 0;
}

}  // namespace

// get, set and play count as server commands only when --server stands somewhere among the
// arguments. The serve command is not covered here and has RunServe.
bool IsServerCommand(const std::vector<std::string>& args)
{
    if (args.empty())
        return false;
    const std::string& c = args[0];
    if (c == "endpoints" || c == "plug" || c == "unplug" || c == "jack" || c == "button")
        return true;
    if (c == "get" || c == "set" || c == "play")
        for (const std::string& a : args)
            if (a == "--server")
                return true;
    return false;
}

// Expects arguments that IsServerCommand has accepted: args[0] is read without a check, and a
// command not named below is handled as a get.
int RunServerCommand(const std::vector<std::string>& args)
{
    CommandLine c;
    // Split fails only on an option in last place, so args.back() is the one to name.
    if (!Split(args, &c))
        return Fail("option '" + args.back() + "' needs a value");
    const std::string& command = args[0];
    if (command == "endpoints")
        return EndpointsCommand();
    if (command == "plug")
        return PortCommand(MessageKind::Plug, c);
    if (command == "unplug")
        return PortCommand(MessageKind::Unplug, c);
    if (command == "jack")
        return JackCommand(c);
    if (command == "button")
        return ButtonCommand(c);
    if (command == "play")
        return PlayCommand(c);
    return PropertyCommand(c, command == "set");
}

}  // namespace kx::sim

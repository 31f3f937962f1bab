// Reading a markup document of about 1 MiB shaped like the skins and
// profiles (nested panels of controls with a dozen attributes each, entity
// references in some values): the reader alone, the reader with the
// document tree built and released, and the reference, libxml2 reading the
// same bytes into its tree (xmlReadMemory, no network, no entities).
#include "markup/MarkupReader.h"
#include "markup/XmlTreeBuilder.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

namespace {

const std::string& Document()
{
    static const std::string document = [] {
        std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Window Name=\"MainWindow\" Width=\"800\">\n";
        for (int panel = 0; d.size() < (1u << 20); ++panel) {
            d += "  <Canvas Name=\"Panel" + std::to_string(panel) + "\" Left=\"10\" Top=\"20\" Width=\"300\">\n";
            for (int control = 0; control < 20; ++control) {
                d += "    <Button Name=\"Button" + std::to_string(control) +
                     "\" Left=\"12\" Top=\"34\" Width=\"56\" Height=\"78\" Image.Normal=\"Button\\Play.png\""
                     " Image.MouseOver=\"Button\\PlayOver.png\" Tooltip=\"ml_Play &amp; more\" Text=\"a &lt; b\""
                     " FontFamily=\"Tahoma\" FontSize=\"9\" Foreground=\"#FF202020\" Cursor=\"Hand\"/>\n";
            }
            d += "    <TextBlock Name=\"Label\">Some &quot;text&quot; here</TextBlock>\n  </Canvas>\n";
        }
        return d + "</Window>\n";
    }();
    return document;
}

void ReaderOnly(benchmark::State& state)
{
    const std::string& d = Document();
    for (auto _ : state) {
        CMarkupReader reader;
        bool ok = reader.LoadBytes(d.data(), d.size());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

void ReaderAndDocumentTree(benchmark::State& state)
{
    const std::string& d = Document();
    for (auto _ : state) {
        CMarkupReader reader;
        reader.LoadBytes(d.data(), d.size());
        IXmlObject* tree = BuildXmlTree(
            reader, [](const WCHAR*) -> IXmlObject* { return new CProfileObject; }, XmlTextRule::Document);
        benchmark::DoNotOptimize(tree);
        tree->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

void Libxml2Reference(benchmark::State& state)
{
    const std::string& d = Document();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(d.data(), static_cast<int>(d.size()), "bench.xml", nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

}  // namespace

BENCHMARK(ReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaderAndDocumentTree)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxml2Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

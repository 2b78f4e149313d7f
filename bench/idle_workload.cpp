// The resident memory of a host that has loaded the library and answered one request.

#include <algorithm>
#include <stdexcept>

#include "measuring_child.h"
#include "pvl_documents.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {

std::vector<figure> idle_figures(const bench_setup& setup) {
    const std::string document = setup.device.root() + "/system.xml";
    const std::string answer = setup.device.root() + "/system_answer.xml";
    write_text_file(document, pvl_document(system_info_command()));

    long long largest = 0;
    for (int run = 0; run < setup.runs; ++run) {
        const child_figures figures = measure_in_child(setup.self, {"request", document, answer});
        if (occurrences(read_text_file(answer), "status=\"success\"") != 1)
            throw std::runtime_error("the system facts request did not answer success");
        largest = std::max(largest, figures.after_kib);
    }
    const figure resident = memory_figure("idle host after one request, resident", largest, 20);
    return {resident};
}

}  // namespace bench

// GET /api/state and POST /api/faults/clear: the card and both channels as
// the page shows them.
#include "api.h"

namespace vorpel::panel {

void AddCardRoutes(Routes& routes, PanelCore& core) {
    routes.Get("/api/state", [&core](const Request&, Response& response) {
        SendJson(response, 200,
                 core.State().Read([](const PanelData& data, uint64_t version) { return StateJson(data, version); }));
    });
    routes.Post("/api/faults/clear", [&core](const Request&, Response& response) {
        if (RefusedWhileJob(core, response)) {
            return;
        }
        const ViStatus status = core.Card().Run([&](ViSession vi) {
            const ViStatus cleared = Vorpel_ContinueAfterError(vi);
            if (cleared == VI_SUCCESS) {
                core.State().Update([](PanelData& data) { data.card.faultBits = 0; });
            }
            return cleared;
        });
        if (status != VI_SUCCESS) {
            SendJson(response, 422, {{"error", RefusalJson({status, {}})}});
            return;
        }
        SendJson(response, 200, core.State().Read([](const PanelData& data, uint64_t) { return CardJson(data.card); }));
    });
}

}  // namespace vorpel::panel

/*
 * Forwards the engine's pump phase to the shared HTTP client.
 */
#include "platform/http/HttpPumpSystem.h"

#include "platform/http/HttpClient.h"

namespace sky {

void HttpPumpSystem::OnPump() { HttpClient::Shared().Pump(); }

}  // namespace sky

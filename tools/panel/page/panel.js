// Placeholder page: shows the panel's state as it comes from /api/state.
"use strict";

async function refresh() {
  const response = await fetch("/api/state", { credentials: "same-origin" });
  document.getElementById("state").textContent = JSON.stringify(await response.json(), null, 2);
}

refresh();
setInterval(refresh, 1000);

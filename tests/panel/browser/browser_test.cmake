# The panel in a real browser: headless Chromium (Debian's), driven by
# playwright-core from npm, against "vorpel panel" on the simulated card.
# It saves the README's screenshot as docs/panel.png in the build tree.
# Skipped (77) where Node.js, /usr/bin/chromium or the npm packages are
# missing, and where the tool was built without the panel.
set(panel_browser_dir "${PROJECT_SOURCE_DIR}/tests/panel/browser")
if(TARGET vorpel_panel)
  add_test(NAME panel_browser
           COMMAND "${panel_browser_dir}/run_browser_test.sh" $<TARGET_FILE:vorpel_tool>
                   "${PROJECT_BINARY_DIR}/docs/panel.png")
else()
  add_test(NAME panel_browser
           COMMAND ${CMAKE_COMMAND} -E echo
                   "panel browser test skipped: the tool was built without the panel (Debian packages libmicrohttpd-dev nlohmann-json3-dev)")
  set_tests_properties(panel_browser PROPERTIES SKIP_REGULAR_EXPRESSION "panel browser test skipped")
endif()
set_tests_properties(panel_browser PROPERTIES LABELS panel_browser SKIP_RETURN_CODE 77 TIMEOUT 240
                     ENVIRONMENT "VORPEL_VISA_LIBRARY=$<TARGET_FILE:vorpel-simcard>;VORPEL_SIM_STATE=")

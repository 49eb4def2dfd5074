# For scripts/layers.sh: Tapsel's own libraries only, no tests and no outside libraries.
set(GRAPHVIZ_GRAPH_NAME "Tapsel")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^test_" "^linux_test_" "tapsel_fakes" "tapsel_driver"
  "tapsel_bench" "clipboard_owner" "wayland_helper" "fake_portal" "tapsel_core")

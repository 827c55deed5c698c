# Which library may depend on which: the layers from the bottom up. A library may declare
# libraries of lower layers only (never of its own layer); the libraries below the windows
# link Qt Core, Sql, Network and SerialPort only. The configure step checks what every
# target declares, and what every library's files include, against this table
# (cmake/ZzLayerCheck.cmake) and stops on a wrong arrow.
include(${CMAKE_CURRENT_LIST_DIR}/ZzLayerCheck.cmake)

# Below the windows: what the import server, the command-line tools and the windows share.
zz_layer(BELOW zz_platform)
zz_layer(BELOW zz_core)
zz_layer(BELOW zz_shared zz_settings zz_dbadmin)
zz_layer(BELOW zz_server_readers zz_trip)
zz_layer(BELOW zz_server_calc zz_devices)
zz_layer(BELOW zz_server)

# The windows and what draws, prints or shows.
zz_layer(WINDOWS zz_platformgui)
zz_layer(WINDOWS zz_coregui)
zz_layer(WINDOWS zz_devicewindows zz_map zz_evaluation zz_chartwindows zz_chart)
zz_layer(WINDOWS zz_settingspages zz_masters zz_reports)
zz_layer(WINDOWS zz_triplist zz_batch)
zz_layer(WINDOWS zz_import)
zz_layer(WINDOWS zz_mainwindow)

# The import server's own library: the analysis program and its libraries never link it.
zz_program_only(zz_server)

# Programs that carry no window toolkit: the import server, the command-line tools and the
# replay programs of the parsers below the windows.
zz_below_windows(KVX carddump cardgen demodata kvx_standin loggerdump loggergen tripdump
                 fuzz_card_folder_replay fuzz_track_file_replay fuzz_flash_image_replay
                 fuzz_logger_replies_replay fuzz_kvx_frame_replay fuzz_settings_file_replay
                 fuzz_export_folder_replay)

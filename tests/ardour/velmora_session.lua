-- Velmora in a headless Ardour session, run by ardour7-lua (see ardour_acceptance.py, which runs
-- the steps in order, reads what this prints and measures the exported sound).
--
--   ardour7-lua velmora_session.lua STEP FORMAT SESSION_FOLDER EXPORT_FOLDER
--
-- FORMAT is LV2 or VST3. The steps, each in an Ardour of its own, on the session that the step
-- before saved:
--   create      a session with a MIDI track playing the synth, and the test's note script in
--               front of it (A4 from 0.5 s to 1.5 s), and a second track "Other" with a synth
--               that plays nothing; prints what the host shows
--   defaults    exports the note at the defaults
--   gain        sets the gain to -6 dB through the host and exports the note
--   automation  holds the note (time 0.25) and steps the gain automation from 0 dB to -20 dB at
--               1.0 s, and exports it
--   keep        sets the values to keep through the host (and the other track's gain to -3 dB),
--               restarts the plug-in's audio, prints them, exports, and saves
--   reload      prints what the host shows of the saved session and exports the note again,
--               before any audio restart
--   damaged     the same for a copy of the session in which the synth's saved state is damaged
--               (ardour_acceptance.py damages it); prints the other track's values as
--               "OTHER <id> <value>" too
--   presets     ardour7-lua velmora_session.lua presets FORMAT SESSION EXPORTS LOAD NAME...:
--               prints which of the named presets the host offers for the plug-in; for the LV2
--               loads the preset LOAD and exports the note. (Loading
--               a VST3 preset waits for ever in a host without its window: the host answers the
--               plug-in's report of new values on a thread that a headless Ardour does not run.)
--
-- A Space value set through the host reaches the reverb when the audio restarts, so the step that
-- sets the values restarts the plug-in's audio (deactivate, activate) before it exports; a session
-- that opens and a preset that loads are heard whole at once.
--
-- Output lines: "CONTROL <id> <value> <lower> <upper>", "PRESET <name> <offered: true or false>",
-- "EXPORTED <name>" and, when the step's work is done and saved, "DONE".

local phase, format, session_folder, export_folder = arg[1], arg[2], arg[3], arg[4]
local rate = 48000
local session_name = "velmora"
local lv2_uri = "http://velmora.invalid/synth"

-- The host's name of each parameter: LV2 properties by their URI, VST3 parameters by name.
local parameter_ids = { "gain", "time", "color", "space", "age" }
local vst3_names = { gain = "Output Gain", time = "Time", color = "Color", space = "Space", age = "Age" }

local function fail (message)
	print ("FAILED " .. message)
	os.exit (1)
end

local function host_name (id)
	if format == "LV2" then
		return "property-" .. lv2_uri .. ":" .. id
	end
	return vst3_names[id]
end

-- Lets the engine run some cycles, in which the plug-in's messages reach the host.
local function let_run ()
	ARDOUR.LuaAPI.usleep (300000)
end

-- As an audio restart does: the plug-in is deactivated and activated again.
local function restart_audio (synth)
	synth:deactivate ()
	let_run ()
	synth:activate ()
	let_run ()
end

local function synth_of (track)
	for i = 0, 8 do
		local processor = track:nth_plugin (i)
		if processor:isnil () then break end
		if processor:name () == "Velmora" then return processor end
	end
	fail ("no Velmora on the track")
end

local function controls_of (synth)
	local controls = {}
	local automatable = synth:to_automatable ()

	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if not control:isnil () then
			for _, id in ipairs (parameter_ids) do
				if control:name () == host_name (id) then controls[id] = control end
			end
		end
	end

	for _, id in ipairs (parameter_ids) do
		if not controls[id] then fail ("the host shows no control " .. host_name (id)) end
	end
	return controls
end

local function show (controls)
	for _, id in ipairs (parameter_ids) do
		local control = controls[id]
		print (string.format ("CONTROL %s %.6f %.6f %.6f", id, control:get_value (), control:desc ().lower, control:desc ().upper))
	end
end

-- Sets a control through the host to a real value (a VST3 control takes it normalised, in its
-- linear range).
local function host_value (control, real, minimum, maximum)
	if format == "VST3" then return (real - minimum) / (maximum - minimum) end
	return real
end

local ranges = { gain = { -70, 12 }, time = { 0.01, 1 }, color = { 1, 20 }, space = { 0, 1 }, age = { 0.01, 1 } }

local function set (controls, id, real)
	local control = controls[id]
	control:set_value (host_value (control, real, ranges[id][1], ranges[id][2]), PBD.GroupControlDisposition.NoGroup)
end

local function export (name, seconds)
	local exporter = Session:simple_export ()
	exporter:set_folder (export_folder)
	exporter:set_name (name)
	exporter:set_range (0, math.floor (seconds * rate))
	if not exporter:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348") then fail ("no WAV export preset") end
	if not exporter:run_export () then fail ("export " .. name .. " failed") end
	print ("EXPORTED " .. name)
end

local function load (name)
	if not load_session (session_folder, session_name) then fail ("cannot load the session") end
	local track = Session:route_by_name (name or "Synth")
	if track:isnil () then fail ("the session has no track " .. (name or "Synth")) end
	local synth = synth_of (track)
	return controls_of (synth), synth
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if phase == "create" then
	if not create_session (session_folder, session_name, rate) then fail ("cannot create the session") end

	local info
	if format == "LV2" then
		info = ARDOUR.LuaAPI.new_plugin_info (lv2_uri, ARDOUR.PluginType.LV2)
	else
		info = ARDOUR.LuaAPI.new_plugin_info ("Velmora", ARDOUR.PluginType.VST3)
	end
	if info:isnil () then fail ("the host does not find the " .. format) end

	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	                                       true, info, nil, nil, 1, "Synth",
	                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()
	local synth = synth_of (track)

	local others = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	                                       true, info, nil, nil, 1, "Other",
	                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if others:size () ~= 1 then fail ("cannot make the track Other") end

	local notes = ARDOUR.LuaAPI.new_plugin (Session, "Velmora Test Notes", ARDOUR.PluginType.Lua, "")
	if notes:isnil () then fail ("no note script") end
	track:add_processor_by_index (notes, 0, nil, true)
	ARDOUR.LuaAPI.set_processor_param (notes, 0, 69)
	ARDOUR.LuaAPI.set_processor_param (notes, 1, 0.5)
	ARDOUR.LuaAPI.set_processor_param (notes, 2, 1.5)

	let_run ()
	show (controls_of (synth))
	Session:save_state ("")
elseif phase == "defaults" then
	load ()
	let_run ()
	export ("defaults", 2.5)
elseif phase == "gain" then
	local controls = load ()
	set (controls, "gain", -6)
	let_run ()
	export ("gain_minus_6", 2.5)
elseif phase == "automation" then
	local controls = load ()
	set (controls, "time", 0.25)
	local gain = controls["gain"]
	local automation = gain:alist ()
	automation:add (Temporal.timepos_t (0), host_value (gain, 0, -70, 12), false, false)
	automation:add (Temporal.timepos_t (math.floor (0.99 * rate)), host_value (gain, 0, -70, 12), false, false)
	automation:add (Temporal.timepos_t (math.floor (1.0 * rate)), host_value (gain, -20, -70, 12), false, false)
	automation:add (Temporal.timepos_t (math.floor (2.5 * rate)), host_value (gain, -20, -70, 12), false, false)
	gain:set_automation_state (ARDOUR.AutoState.Play)
	let_run ()
	export ("gain_automation", 2.5)
elseif phase == "keep" then
	local controls, synth = load ()
	set (controls, "gain", -9)
	set (controls, "time", 0.25)
	set (controls, "color", 3)
	set (controls, "space", 0.3)
	set (controls, "age", 0.01)
	set (controls_of (synth_of (Session:route_by_name ("Other"))), "gain", -3)
	let_run ()
	restart_audio (synth)
	show (controls)
	export ("saved", 2.5)
	Session:save_state ("")
elseif phase == "reload" then
	local controls = load ()
	let_run ()
	show (controls)
	export ("reloaded", 2.5)
elseif phase == "damaged" then
	local controls = load ()
	let_run ()
	show (controls)
	local other = Session:route_by_name ("Other")
	if other:isnil () then fail ("the session has no track Other") end
	local other_controls = controls_of (synth_of (other))
	for _, id in ipairs (parameter_ids) do
		print (string.format ("OTHER %s %.6f", id, other_controls[id]:get_value ()))
	end
	export ("damaged", 2.5)
elseif phase == "presets" then
	local _, synth = load ()
	local plugin = synth:to_insert ():plugin (0)
	for i = 6, #arg do
		local preset = plugin:preset_by_label (arg[i])
		print (string.format ("PRESET %s %s", arg[i], tostring (preset ~= nil and preset.valid)))
	end
	if format == "LV2" then
		local preset = plugin:preset_by_label (arg[5])
		if not preset or not plugin:load_preset (preset) then fail ("cannot load the preset " .. arg[5]) end
		let_run ()
		export ("preset", 2.5)
	end
else
	fail ("unknown step " .. tostring (phase))
end

print ("DONE")
close_session ()

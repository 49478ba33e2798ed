global_app_id = = 9000
